#include "Brantel/BTLHTMLTemplate.h"

#include <algorithm>
#include <string_view>

namespace btl {

bool BTLHTMLTemplateBase::SetTemplate(const std::string& text) {
    static constexpr std::string_view kOpen = "<%";
    static constexpr std::string_view kClose = "%>";
    m_segments.clear();
    m_tokenNames.clear();
    bool inToken = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t found = rest.find(inToken ? kClose : kOpen);
        std::string segment(rest.substr(0, found));
        rest = found == std::string_view::npos ? std::string_view() : rest.substr(found + 2);
        if (inToken &&
            std::find(m_tokenNames.begin(), m_tokenNames.end(), segment) == m_tokenNames.end()) {
            m_tokenNames.push_back(segment);
        }
        m_segments.emplace_back(inToken, std::move(segment));
        inToken = !inToken;
    }
    NewTemplateSet();
    // Each text segment switches the mode to token: still in token mode means it ended with text.
    return inToken;
}

void BTLHTMLTemplateBase::GetHTML(std::string& html, const BTLHTMLTemplateContext* context) const {
    html.clear();
    std::string value;
    for (const auto& [isToken, text] : m_segments) {
        if (!isToken) {
            html += text;
            continue;
        }
        value.clear();
        if (GetTokenData(text, context, value)) html += value;
    }
}

bool BTLHTMLTemplate::GetTokenData(const std::string& name, const BTLHTMLTemplateContext*,
                                   std::string& value) const {
    const auto it = m_params.find(name);
    if (it == m_params.end()) return false;
    value = it->second;
    return true;
}

}  // namespace btl
