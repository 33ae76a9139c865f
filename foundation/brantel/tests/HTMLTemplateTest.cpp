#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brantel/BTLHTMLTemplate.h"

namespace {

std::string Render(const btl::BTLHTMLTemplateBase& page) {
    std::string html = "stale";
    page.GetHTML(html, nullptr);
    return html;
}

TEST(BTLHTMLTemplate, RendersTokensFromItsParameters) {
    struct Case {
        const char* text;
        bool result;
        const char* html;  // with x = 1
    } cases[] = {
        {"a<%x%>b", true, "a1b"},
        {"a<%y%>b", true, "ab"},
        {"<%x%>", false, "1"},
        {"a<% x %>b", true, "ab"},  // the name keeps its spaces
        {"a<%x", false, "a1"},      // unclosed: the rest is the token
        {"<%x%><%x%>", false, "11"},
        {"a%>b<%X%>c", true, "a%>bc"},
        {"<%a<%b%>c", true, "c"},  // "<%" inside a token is part of its name
        {"", false, ""},
    };
    for (const auto& c : cases) {
        btl::BTLHTMLTemplate page;
        EXPECT_EQ(page.SetTemplate(c.text), c.result) << c.text;
        page.SetParam("x", "1");
        EXPECT_EQ(Render(page), c.html) << c.text;
    }
}

TEST(BTLHTMLTemplate, TokenNamesInOrderOfFirstAppearance) {
    btl::BTLHTMLTemplate page;
    page.SetTemplate("<%b%>-<%a%>-<%b%>-<% a%>");
    EXPECT_EQ(page.GetTokenNames(), (std::vector<std::string>{"b", "a", " a"}));
}

TEST(BTLHTMLTemplate, ValuesAreInsertedLiterally) {
    btl::BTLHTMLTemplate page;
    page.SetTemplate("[<%x%>]");
    page.SetParam("x", "<%x%>&<b>");
    EXPECT_EQ(Render(page), "[<%x%>&<b>]");
    page.SetParam("x", "2");
    EXPECT_EQ(Render(page), "[2]");
}

TEST(BTLHTMLTemplate, SetTemplateClearsTheParameters) {
    btl::BTLHTMLTemplate page;
    page.SetTemplate("<%x%>.");
    page.SetParam("x", "1");
    page.SetTemplate("<%x%>.");
    EXPECT_EQ(Render(page), ".");
    page.SetParam("x", "1");
    page.ResetParams();
    EXPECT_EQ(Render(page), ".");
}

// A lookup of its own that reads the caller's context.
class ContextPage : public btl::BTLHTMLTemplateBase {
public:
    bool GetTokenData(const std::string& name, const btl::BTLHTMLTemplateContext* context,
                      std::string& value) const override {
        if (context == nullptr) return false;
        value = name + "@" + context->GetContext();
        return true;
    }
};

TEST(BTLHTMLTemplateBase, PassesTheContextToTheLookup) {
    ContextPage page;
    page.SetTemplate("<%n%>!");
    const btl::BTLHTMLTemplateContext context("ctx");
    std::string html;
    page.GetHTML(html, &context);
    EXPECT_EQ(html, "n@ctx!");
    EXPECT_EQ(Render(page), "!");
}

}  // namespace
