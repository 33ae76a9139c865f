// Text setters and flatteners of the handler helpers.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStringUtils.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <QutexLib/QutexConversion.h>

#include <ctime>

namespace nvlhand {

namespace {

char g_replacement = '?';

constexpr auto c_hintASCII = nvldata::CValue::orh_ASCII;
constexpr auto c_hintKOBS = static_cast<nvldata::CValue::EOrigReprHint>(48);
constexpr auto c_hintOther = nvldata::CValue::orh_Unicode;

nvldata::CValue::EOrigReprHint HintOf(const std::string& text) {
    return btl::IsStringASCII(text) ? c_hintASCII : c_hintOther;
}

std::string FromKOBS(const std::string& text) {
    std::u16string wide;
    qutexlib::ConvertQUTEXtoUCS2(text, wide);
    std::string utf8;
    btl::ToCodePage(wide, utf8, btl::kCodePageUtf8);
    return utf8;
}

std::string FromCodePage(const std::string& text, std::uint32_t codePage) {
    std::u16string wide;
    btl::ToWideString(text, codePage, wide);
    std::string utf8;
    btl::ToCodePage(wide, utf8, btl::kCodePageUtf8);
    return utf8;
}

impl::CLogThrottle& UnknownAnsiErrorThrottle() {
    static impl::CLogThrottle throttle("errors converting text to ASCII");
    return throttle;
}
impl::CLogThrottle& BadCharacterThrottle() {
    static impl::CLogThrottle throttle("bad characters converting text to ASCII");
    return throttle;
}

// Flattens the field's text with `flatten`, fitted to a padded definition's length, unless the
// value was stored from ASCII text.
template <class Flatten>
void FlattenField(std::string& out, const nvldata::CField& field, std::uint64_t layer,
                  Flatten flatten) {
    out = field.GetValueString(layer);
    if (field.GetValue(0).GetOrigReprHint() == c_hintASCII) return;
    flatten(out);
    const nvldata::CFieldDef& def = field.GetFieldDef();
    const auto& props = def.Properties();
    if (props.IsNull(nvldata::CFieldDef::prop_PadToLength) ||
        !props.GetPropertyBool(nvldata::CFieldDef::prop_PadToLength) ||
        props.IsNull(nvldata::CFieldDef::prop_Length))
        return;
    const std::int32_t length = props.GetPropertyLong(nvldata::CFieldDef::prop_Length);
    if (length < 0) return;
    out.resize(static_cast<std::size_t>(length), ' ');
}

}  // namespace

namespace impl {
bool CLogThrottle::ShouldLog(std::int64_t now) {
    if (now == 0) now = static_cast<std::int64_t>(std::time(nullptr));
    if (m_resume != 0) {
        if (now < m_resume) return false;
        m_resume = 0;
        m_count = 1;
        return true;
    }
    if (m_count < m_limit) {
        ++m_count;
        return true;
    }
    m_resume = now + m_quietSecs;
    btl::LogWarn(
        "Suppressing logging of %s for %d minute%s in order to reduce possible performance "
        "impact of excessive logging",
        m_kind.c_str(), static_cast<int>(m_quietSecs / 60), m_quietSecs == 60 ? "" : "s");
    return false;
}
}  // namespace impl

void SetReplacementCharacter(char replacement) {
    g_replacement = replacement;
}

void LoadTextSettingsFromRegistry() {
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlersBaseRegKey());
        std::string replacement;
        if (key.ReadString(replacement, nvlconst::GetHandlerRegValueReplacementCharacter()) &&
            !replacement.empty())
            SetReplacementCharacter(replacement[0]);
        std::uint32_t codePage = 0;
        if (key.ReadDWORD(codePage, "AnsiCodePage") && codePage != 0)
            btl::SetAnsiCodePage(codePage);
    } catch (const std::exception&) {
        // No handlers key: the defaults stand.
    }
}
char GetReplacementCharacter() {
    return g_replacement;
}

const nvldata::CValue& SetFieldStringUTF8(nvldata::CField& field, std::uint64_t layer,
                                          const std::string& text) {
    return field.SetValueString(layer, text, HintOf(text), false);
}

const nvldata::CValue& SetFieldPartialUTF8(nvldata::CField& field, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t timestamp) {
    return field.SetValuePartial(layer, text, offset, timestamp, HintOf(text));
}
const nvldata::CValue& SetFieldPartialUTF8(nvldata::CField& field, const std::string& text,
                                           std::uint64_t offset, std::int64_t timestamp) {
    return SetFieldPartialUTF8(field, 0, text, offset, timestamp);
}

const nvldata::CValue& SetFieldStringKOBS(nvldata::CField& field, std::uint64_t layer,
                                          const std::string& text) {
    if (btl::IsStringASCII(text)) return field.SetValueString(layer, text, c_hintASCII, false);
    return field.SetValueString(layer, FromKOBS(text), c_hintKOBS, false);
}
const nvldata::CValue& SetFieldStringKOBS(nvldata::CField& field, const std::string& text) {
    return SetFieldStringKOBS(field, 0, text);
}

const nvldata::CValue& SetFieldStringANSI(nvldata::CField& field, std::uint64_t layer,
                                          const std::string& text, std::uint32_t codePage) {
    if (btl::IsStringASCII(text)) return field.SetValueString(layer, text, c_hintASCII, false);
    return field.SetValueString(layer, FromCodePage(text, codePage), c_hintOther, false);
}
const nvldata::CValue& SetFieldStringANSI(nvldata::CField& field, const std::string& text,
                                          std::uint32_t codePage) {
    return SetFieldStringANSI(field, 0, text, codePage);
}

const nvldata::CValue& SetFieldPartialKOBS(nvldata::CField& field, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t timestamp) {
    if (btl::IsStringASCII(text))
        return field.SetValuePartial(layer, text, offset, timestamp, c_hintASCII);
    return field.SetValuePartial(layer, FromKOBS(text), offset, timestamp, c_hintKOBS);
}
const nvldata::CValue& SetFieldPartialKOBS(nvldata::CField& field, const std::string& text,
                                           std::uint64_t offset, std::int64_t timestamp) {
    return SetFieldPartialKOBS(field, 0, text, offset, timestamp);
}

const nvldata::CValue& SetFieldPartialANSI(nvldata::CField& field, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t timestamp, std::uint32_t codePage) {
    if (btl::IsStringASCII(text))
        return field.SetValuePartial(layer, text, offset, timestamp, c_hintASCII);
    return field.SetValuePartial(layer, FromCodePage(text, codePage), offset, timestamp,
                                 c_hintOther);
}
const nvldata::CValue& SetFieldPartialANSI(nvldata::CField& field, const std::string& text,
                                           std::uint64_t offset, std::int64_t timestamp,
                                           std::uint32_t codePage) {
    return SetFieldPartialANSI(field, 0, text, offset, timestamp, codePage);
}

void GetFieldStringFlattenedToKOBS(std::string& text) {
    std::u16string wide;
    btl::ToWideString(text, btl::kCodePageUtf8, wide);
    bool replaced = false;
    std::string out;
    if (!qutexlib::ConvertUCS2toQUTEX(wide, out, qutexlib::eLatin, replaced, g_replacement, true)) {
        btl::LogErr("Unable to flatten output [%s] to KOBS.", text.c_str());
        return;
    }
    text = std::move(out);
}

void GetFieldStringFlattenedToANSI(std::string& text) {
    std::u16string wide;
    btl::ToWideString(text, btl::kCodePageUtf8, wide);
    bool usedDefault = false;
    std::string out;
    btl::ToCodePage(wide, out, btl::kCodePageAcp, g_replacement, usedDefault);
    text = std::move(out);
}

void GetFieldStringFlattenedToASCII(std::string& text) {
    if (text.empty()) return;
    GetFieldStringFlattenedToANSI(text);
    if (text.empty()) {
        if (UnknownAnsiErrorThrottle().ShouldLog())
            btl::LogErr("An unknown error occurred whilst trying to convert string field to ANSI.");
        return;
    }
    if (btl::MakeStringASCII(text, g_replacement) && BadCharacterThrottle().ShouldLog())
        btl::LogWarn(
            "A number of unsupported characters have been replaced with '?' when converting data "
            "to ASCII");
}

void GetFieldStringFlattenedToKOBS(std::string& out, const nvldata::CField& field,
                                   std::uint64_t layer) {
    FlattenField(out, field, layer, [](std::string& t) { GetFieldStringFlattenedToKOBS(t); });
}
void GetFieldStringFlattenedToANSI(std::string& out, const nvldata::CField& field,
                                   std::uint64_t layer) {
    FlattenField(out, field, layer, [](std::string& t) { GetFieldStringFlattenedToANSI(t); });
}
void GetFieldStringFlattenedToASCII(std::string& out, const nvldata::CField& field,
                                    std::uint64_t layer) {
    FlattenField(out, field, layer, [](std::string& t) { GetFieldStringFlattenedToASCII(t); });
}

}  // namespace nvlhand
