#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/PrivatePropertyXMLParserException.h"

namespace {

using xmlstoretest::LogCapture;

// Records the hook calls a property block would see.
class CountingBag : public CPrivateProperty {
public:
    CountingBag() : CPrivateProperty("outputgate") {}
    void PostParseOperations() override { ++posts; }
    void ResetConfigData() override { ++resets; }
    int posts = 0;
    int resets = 0;
};

CPrivateProperty Read(const std::string& xml, bool* ok = nullptr) {
    CPrivateProperty bag("bag");
    const bool result = CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, xml);
    if (ok != nullptr) *ok = result;
    return bag;
}

TEST(PrivatePropertyXMLTest, GateExampleIsWrittenAsTenLinesAndReadBack) {
    CPrivateProperty bag("outputgate");
    bag.SetValueToProperty("Enabled", true);
    CPrivateProperty& at = bag.AddProperty("EnableGateAt");
    at.SetValueToProperty("Days", std::vector<int>{1, 2, 3});
    at.SetValueToProperty("Hour", 8);
    at.SetValueToProperty("Minute", 30);
    const std::string expected =
        "<property name=\"EnableGateAt\">\n"
        "\t<property name=\"Days\">\n"
        "\t\t<value>1</value>\n"
        "\t\t<value>2</value>\n"
        "\t\t<value>3</value>\n"
        "\t</property>\n"
        "\t<property name=\"Hour\" value=\"8\"/>\n"
        "\t<property name=\"Minute\" value=\"30\"/>\n"
        "</property>\n"
        "<property name=\"Enabled\" value=\"true\"/>";
    EXPECT_EQ(bag.toXML(), expected);

    bool ok = false;
    const CPrivateProperty back = Read(expected, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.toXML(), expected);
    std::vector<int> days;
    back.GetProperty("EnableGateAt")->GetValueFromProperty("Days", days, {});
    EXPECT_EQ(days, (std::vector<int>{1, 2, 3}));
}

TEST(PrivatePropertyXMLTest, NodeShapesAndRootValuesAreWrittenAsTheFormatSays) {
    CPrivateProperty bag("bag");
    EXPECT_EQ(bag.toXML(), "");
    bag.Values() = {"r1", ""};
    EXPECT_EQ(bag.toXML(), "<value>r1</value>\n<value></value>");
    bag.AddProperty("Days");
    bag.AddProperty("Both").Values() = {"v"};
    bag.GetProperty("Both")->AddProperty("Sub");
    EXPECT_EQ(bag.toXML(),
              "<property name=\"Both\">\n"
              "\t<property name=\"Sub\"/>\n"
              "\t<value>v</value>\n"
              "</property>\n"
              "<property name=\"Days\"/>\n"
              "<value>r1</value>\n<value></value>");
    const CPrivateProperty back = Read(bag.toXML());
    EXPECT_EQ(back.toXML(), bag.toXML());
}

TEST(PrivatePropertyXMLTest, ReadingKeepsTheQuirksThatStoredTextsRelyOn) {
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> valuesOfA;
    };
    const Case cases[] = {
        {"empty value attribute reads as no value", "<property name=\"A\" value=\"\"/>", {}},
        {"empty first value kept in element form",
         "<property name=\"A\">\n\t<value></value>\n\t<value>x</value>\n</property>",
         {"", "x"}},
        {"entity unescaped", "<property name=\"A\" value=\"a&amp;b\"/>", {"a&b"}},
        {"character reference to one byte",
         "<property name=\"A\" value=\"caf&#xe9;\"/>",
         {"caf\xe9"}},
        {"beyond Latin-1 through the ANSI code page",
         "<property name=\"A\" value=\"&#x20AC;\"/>",
         {"\x80"}},
        {"not in the ANSI code page", "<property name=\"A\" value=\"&#x4E2D;\"/>", {"?"}},
        {"same name merges",
         "<property name=\"A\" value=\"1\"/>\n<property name=\"A\" value=\"2\"/>",
         {"1", "2"}},
        {"line feed in attribute normalised", "<property name=\"A\" value=\"x&#10;y\"/>", {"x\ny"}},
        {"raw line feed in attribute becomes a space",
         "<property name=\"A\" value=\"x\ny\"/>",
         {"x y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        const CPrivateProperty bag = Read(c.xml, &ok);
        EXPECT_TRUE(ok);
        ASSERT_NE(bag.GetProperty("A"), nullptr);
        EXPECT_EQ(bag.GetProperty("A")->Values(), c.valuesOfA);
    }
}

TEST(PrivatePropertyXMLTest, NestedContentIsReadLevelByLevelInEitherOrder) {
    const std::string xml =
        "<property name=\"Top\">\n"
        "\t<value>t1</value>\n"
        "\t<property name=\"Mid\">\n"
        "\t\t<property name=\"Leaf\" value=\"a&amp;b\"/>\n"
        "\t</property>\n"
        "</property>\n"
        "<value>root</value>";
    const CPrivateProperty bag = Read(xml);
    EXPECT_EQ(bag.Values(), std::vector<std::string>{"root"});
    const CPrivateProperty* top = bag.GetProperty("Top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Values(), std::vector<std::string>{"t1"});
    std::string leaf;
    top->GetProperty("Mid")->GetValueFromProperty("Leaf", leaf, "");
    EXPECT_EQ(leaf, "a&b");
}

TEST(PrivatePropertyXMLTest, HooksRunAroundAParseAndNotForEmptyText) {
    CountingBag bag;
    bag.SetValueToProperty("Old", 1);
    CPrivatePropertyXML xml;
    EXPECT_TRUE(xml.XmlConfigStoretoPrivateProperty(&bag, ""));
    EXPECT_EQ(bag.resets, 1);
    EXPECT_EQ(bag.posts, 0);
    EXPECT_TRUE(bag.Properties().empty());
    EXPECT_EQ(bag.GetName(), "outputgate");
    EXPECT_TRUE(xml.XmlConfigStoretoPrivateProperty(&bag, "<property name=\"A\" value=\"1\"/>"));
    EXPECT_EQ(bag.resets, 2);
    EXPECT_EQ(bag.posts, 1);
}

TEST(PrivatePropertyXMLTest, MalformedOrDoctypeTextThrowsAfterAnErrorLine) {
    const char* const texts[] = {
        "<property name=\"A\">",                             // unclosed
        "<property name=\"A\" value=\"a&b\"/>",              // bare ampersand
        "<value>a<b</value>",                                // bare less-than
        "<property name=\"A\" value=\"&ext;\"/>",            // undeclared entity
        "<property name=\"A\" value=\"\xe9\"/>",             // not UTF-8
        "</ROOT><!DOCTYPE x [<!ENTITY a \"aaaa\">]><ROOT>",  // a DTD smuggled into the text
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        LogCapture log;
        CountingBag bag;
        EXPECT_THROW(CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, text),
                     CPrivatePropertyXMLParserException);
        EXPECT_EQ(bag.posts, 0);
        ASSERT_FALSE(log.Errors().empty());
    }
}

}  // namespace
