#include "Formatters.h"

#include <PlexaroCore/FormatConfig.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <exception>
#include <locale>

namespace nvl::pagebuilder {

using nvldata::CValue;

namespace {

bool IsAscii(CValue::EOrigReprHint hint) {
    return hint == CValue::orh_ASCII;
}
bool IsQutex(CValue::EOrigReprHint hint) {
    return hint == CValue::orh_TraditionalChinese || hint == CValue::orh_Japanese;
}

std::uint64_t Columns(std::int64_t width) {
    return width < 0 ? 0 : static_cast<std::uint64_t>(width);
}

}  // namespace

std::int32_t CountValueColumns(const CValue& value) {
    const CValue::EOrigReprHint hint = value.GetOrigReprHint();
    const std::string& text = value.GetRawString();
    if (IsAscii(hint)) return static_cast<std::int32_t>(text.size());
    return btl::utf8::CountUtf8Columns(text, false, IsQutex(hint));
}

void ResizeValueColumns(CValue& value, std::uint64_t columns) {
    const CValue::EOrigReprHint hint = value.GetOrigReprHint();
    std::string text = value.GetRawString();
    if (IsAscii(hint))
        text.resize(columns, ' ');
    else
        btl::utf8::Utf8ResizeColumns(text, columns, false, IsQutex(hint), ' ');
    value.SetString(text, hint);
}

void SubstrValueColumns(CValue& value, std::uint64_t start, std::uint64_t count) {
    const CValue::EOrigReprHint hint = value.GetOrigReprHint();
    const std::string text = value.GetRawString();
    std::string out;
    if (IsAscii(hint))
        out = start < text.size() ? text.substr(start, count) : std::string();
    else
        btl::utf8::Utf8SubstrColumns(out, text, start, count, false, IsQutex(hint), ' ');
    value.SetString(out, hint);
}

void BuildFormatters(const RegionFormat& format, FormatterList& list) {
    list.clear();
    const std::uint64_t width = Columns(format.width);
    if (format.strip) list.push_back(std::make_shared<CStripWS>());
    if (!format.format.empty()) list.push_back(std::make_shared<CDataFormatter>(format.format));
    if (format.hyperlink) list.push_back(std::make_shared<CHyperlink>());
    if (format.alignment == 'C' || format.alignment == 'R')
        list.push_back(std::make_shared<CAlign>(format));
    if (format.truncateleft)
        list.push_back(std::make_shared<CTruncate>(std::make_unique<CTruncate::CLeft>(width)));
    list.push_back(std::make_shared<CTruncate>(std::make_unique<CTruncate::CRight>(width)));
    list.push_back(std::make_shared<CPad>(width));
}

void ApplyFormatters(const FormatterList& list, CValue& value) {
    for (const auto& formatter : list) formatter->Format(value);
}

void CStripWS::Format(CValue& value) {
    std::string text = value.GetRawString();
    boost::algorithm::trim_if(text, boost::algorithm::is_space(std::locale::classic()));
    value.SetString(text, value.GetOrigReprHint());
}

CDataFormatter::CDataFormatter(const std::string& format) : m_format(format) {
    CDataFormatManager::Instance()->AddReference(m_format);
}

CDataFormatter::~CDataFormatter() {
    CDataFormatManager::Instance()->RemoveReference(m_format);
}

void CDataFormatter::Format(CValue& value) {
    CDataFormatManager::Instance()->Format(m_format, value);
}

void CHyperlink::Format(CValue& value) {
    value.SetString("<" + value.GetRawString() + ">", value.GetOrigReprHint());
}

namespace {

// Puts `count` spaces in front of the text.
void Indent(CValue& value, std::uint64_t count) {
    value.SetString(std::string(count, ' ') + value.GetRawString(), value.GetOrigReprHint());
}

}  // namespace

void CAlign::CCentre::Format(CValue& value) {
    const std::int32_t columns = CountValueColumns(value);
    if (columns < 0) {
        btl::LogErr("Page building attempt to align invalid UTF-8.");
        return;
    }
    if (static_cast<std::uint64_t>(columns) < m_width) Indent(value, (m_width - columns) / 2);
}

void CAlign::CRight::Format(CValue& value) {
    const std::int32_t columns = CountValueColumns(value);
    if (columns < 0) {
        btl::LogErr("Page building attempt to align invalid UTF-8.");
        return;
    }
    if (static_cast<std::uint64_t>(columns) < m_width) Indent(value, m_width - columns);
}

CAlign::CAlign(const RegionFormat& format) {
    const std::uint64_t width = Columns(format.width);
    if (format.alignment == 'C') {
        m_alignment = std::make_unique<CCentre>(width);
    } else if (format.alignment == 'R') {
        m_alignment = std::make_unique<CRight>(width);
    } else {
        btl::LogErr("Unknown alignment type [%x] for page building.",
                    static_cast<unsigned>(static_cast<unsigned char>(format.alignment)));
        m_alignment = std::make_unique<CAlignment>();
    }
}

void CTruncate::CLeft::Format(CValue& value) {
    const std::int32_t columns = CountValueColumns(value);
    if (columns < 0) {
        btl::LogErr("Page building attempt to truncate left invalid UTF-8.");
        return;
    }
    if (static_cast<std::uint64_t>(columns) > m_width)
        SubstrValueColumns(value, columns - m_width, m_width);
}

void CTruncate::CRight::Format(CValue& value) {
    const std::int32_t columns = CountValueColumns(value);
    if (columns < 0) {
        btl::LogErr("Page building attempt to truncate right invalid UTF-8.");
        return;
    }
    if (static_cast<std::uint64_t>(columns) > m_width) ResizeValueColumns(value, m_width);
}

CTruncate::CTruncate(const RegionFormat& format) {
    const std::uint64_t width = Columns(format.width);
    if (format.truncateleft)
        m_truncation = std::make_unique<CLeft>(width);
    else
        m_truncation = std::make_unique<CRight>(width);
}

void CPad::Format(CValue& value) {
    const std::int32_t columns = CountValueColumns(value);
    if (columns < 0) return;
    if (static_cast<std::uint64_t>(columns) < m_width)
        value.SetString(value.GetRawString() + std::string(m_width - columns, ' '),
                        value.GetOrigReprHint());
}

void CDataFormatManager::AddReference(const std::string& format) {
    auto found = m_entries.find(format);
    if (found != m_entries.end() && found->second.engine) {
        ++found->second.count;
        btl::LogDbg("Page builder format string [%s] has count increased to [%d].", format.c_str(),
                    static_cast<int>(found->second.count));
        return;
    }
    nvldata::CFormatConfig config;
    config.SetInputString(format);
    if (!config.IsSuccess()) {
        btl::LogErr(
            "Page builder formatting unable to parse format string [%s]. Formatting will "
            "not be applied.",
            format.c_str());
        return;
    }
    Entry entry;
    entry.engine = std::make_unique<nvldata::CFormatEngine>();
    entry.engine->SetRule(config.GetFormatRule());
    entry.count = 1;
    m_entries[format] = std::move(entry);
}

void CDataFormatManager::RemoveReference(const std::string& format) {
    auto found = m_entries.find(format);
    if (found == m_entries.end() || !found->second.engine) return;
    --found->second.count;
    btl::LogDbg("Page builder format string [%s] has count decreased to [%d].", format.c_str(),
                static_cast<int>(found->second.count));
    if (found->second.count == 0) m_entries.erase(found);
}

void CDataFormatManager::Format(const std::string& format, CValue& value) {
    auto found = m_entries.find(format);
    if (found == m_entries.end() || found->second.count == 0) return;
    nvldata::CFormatEngine& engine = *found->second.engine;
    const CValue original(value);
    try {
        const CValue::EOrigReprHint hint = value.GetOrigReprHint();
        if (engine.IsNumericRule()) {
            std::string text = value.GetRawString();
            engine.RemoveExponent(text, !IsAscii(hint));
            value.SetString(text, hint);
        }
        std::string out;
        CValue::EOrigReprHint outHint = hint;
        engine.Apply(value, out, outHint);
        value.SetString(out, outHint);
    } catch (const std::exception& e) {
        value = original;
        btl::LogErr(
            "Page builder error formatting value [%s] using format string [%s] - [%s]. "
            "No formatting applied.",
            value.GetRawString().c_str(), format.c_str(), e.what());
    }
}

std::uint64_t CDataFormatManager::GetCount(const std::string& format) const {
    auto found = m_entries.find(format);
    return found == m_entries.end() ? 0 : found->second.count;
}

}  // namespace nvl::pagebuilder
