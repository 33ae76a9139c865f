#pragma once

// A small template engine for HTML pages. A template text holds tokens between "<%" and "%>";
// SetTemplate splits it once into text and token segments, and GetHTML renders it by asking
// GetTokenData for each token's value. Values go in unchanged: they are neither escaped nor
// searched for further tokens. Token names are the exact text between the delimiters (spaces
// and case kept). A "<%" without a closing "%>" makes the rest of the template one token.
//
// Plain copyable values, used on one thread at a time.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace btl {

// An opaque text that a caller passes through GetHTML to its own GetTokenData.
class BTLHTMLTemplateContext {
public:
    explicit BTLHTMLTemplateContext(const std::string& context) : m_context(context) {}
    virtual ~BTLHTMLTemplateContext() = default;
    const std::string& GetContext() const { return m_context; }

private:
    std::string m_context;
};

// The parsed template and its rendering; the deriving class supplies the token values.
class BTLHTMLTemplateBase {
public:
    virtual ~BTLHTMLTemplateBase() = default;

    // Parses `text` into segments, then calls NewTemplateSet. true when the text is not empty
    // and ends with a text segment; false for an empty text and for one that ends with a token
    // (closed or not).
    bool SetTemplate(const std::string& text);

    // Renders into `html` (emptied first): text segments as they stand, each token as the
    // value GetTokenData gives, or nothing when it knows none.
    void GetHTML(std::string& html, const BTLHTMLTemplateContext* context) const;

    // The distinct token names in order of first appearance.
    const std::vector<std::string>& GetTokenNames() const { return m_tokenNames; }

    // true and the value of token `name`; false when it is unknown.
    virtual bool GetTokenData(const std::string& name, const BTLHTMLTemplateContext* context,
                              std::string& value) const = 0;

protected:
    // Called after every SetTemplate. The base does nothing.
    virtual void NewTemplateSet() {}

private:
    // (is-token, text) in template order; empty text segments are kept.
    std::vector<std::pair<bool, std::string>> m_segments;
    std::vector<std::string> m_tokenNames;
};

// A template whose token values come from a name-to-value table (names case-sensitive).
// Calling order: SetTemplate (which clears the table), SetParam for each value, then GetHTML
// as often as needed; values may change between renderings.
class BTLHTMLTemplate : public BTLHTMLTemplateBase {
public:
    // Inserts `name`, or replaces its value.
    void SetParam(const std::string& name, const std::string& value) { m_params[name] = value; }
    void ResetParams() { m_params.clear(); }

    // Looks `name` up in the table; the context is not used.
    bool GetTokenData(const std::string& name, const BTLHTMLTemplateContext* context,
                      std::string& value) const override;

protected:
    void NewTemplateSet() override { ResetParams(); }

private:
    std::map<std::string, std::string> m_params;
};

}  // namespace btl
