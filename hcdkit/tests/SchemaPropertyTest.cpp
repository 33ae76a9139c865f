#include <HcdKit/SchemaProperty.h>

#include <Brantel/BTLException.h>
#include <Strandel/QZString.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const CSchemaProperty& node) {
    qz::QZString text;
    node.asString(text);
    return std::string(text.data(), text.length());
}

TEST(SchemaPropertyTest, TextFormOfSmallNodes) {
    EXPECT_EQ(Text(CSchemaProperty("A")), "01000000410000000000000000000000000000000000000000");
    EXPECT_EQ(Text(CSchemaProperty("F", "1")),
              "01000000460100000001000000000000003100000000000000000000000000000000");
}

TEST(SchemaPropertyTest, RoundTripKeepsEverythingInOrderToAnyDepth) {
    CSchemaProperty root("root");
    root.AddToValueList("v1");
    root.AddToValueList("");
    auto* child = new CSchemaProperty("child", "");
    auto* grandChild = new CSchemaProperty("grand", "deep");
    grandChild->AddToValueList("x");
    child->AddToPropertyList(grandChild);
    root.AddToPropertyList(child);
    root.AddToPropertyList(new CSchemaProperty("second"));

    CSchemaProperty back("old");
    back.AddToPropertyList(new CSchemaProperty("stale"));
    qz::QZString text;
    root.asString(text);
    back.fromString(text);
    EXPECT_EQ(Text(back), Text(root));
    EXPECT_EQ(back.GetName(), "root");
    std::string single = "unchanged";
    EXPECT_FALSE(back.GetSingleValue(single));
    EXPECT_EQ(single, "unchanged");
    ASSERT_EQ(back.GetPropertyList().size(), 2u);
    const CSchemaProperty* c = back.GetPropertyList().front();
    EXPECT_EQ(c->GetName(), "child");
    EXPECT_TRUE(c->GetSingleValue(single));  // an empty single value stays present
    EXPECT_EQ(single, "");
    ASSERT_EQ(c->GetPropertyList().size(), 1u);
    EXPECT_TRUE(c->GetPropertyList().front()->GetSingleValue(single));
    EXPECT_EQ(single, "deep");
    EXPECT_EQ(back.GetValueList(), (std::list<std::string>{"v1", ""}));
}

TEST(SchemaPropertyTest, ValueWithZeroByteComesBackCut) {
    CSchemaProperty node("n");
    node.AddToValueList(std::string("ab\0cd", 5));
    CSchemaProperty back;
    qz::QZString text;
    node.asString(text);
    back.fromString(text);
    EXPECT_EQ(back.GetValueList().front(), "ab");
}

TEST(SchemaPropertyTest, ShortTextThrowsAndKeepsWhatWasRead) {
    const std::string full = Text(CSchemaProperty("F", "1"));
    CSchemaProperty node("x");
    node.AddToPropertyList(new CSchemaProperty("gone"));
    const std::string shortText = full.substr(0, 12);
    EXPECT_THROW(node.fromString(qz::QZString(shortText.data(), shortText.size())),
                 btl::BTLBufferUnderrunException);
    EXPECT_EQ(node.GetName(), "F");
    EXPECT_TRUE(node.GetPropertyList().empty());
}

}  // namespace
