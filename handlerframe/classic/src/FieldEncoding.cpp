#include "FieldEncoding.h"

#include <Brantel/BTLStringUtils.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <QutexLib/QutexConversion.h>

namespace nvlclassic::impl {

namespace {

using Hint = nvldata::CValue::EOrigReprHint;

std::string Utf8ToAnsi(const std::string& utf8) {
    std::u16string wide;
    btl::ToWideString(utf8, btl::kCodePageUtf8, wide);
    std::string out;
    btl::ToCodePage(wide, out, btl::kCodePageAcp);
    return out;
}

std::string AnsiToUtf8(const std::string& ansi) {
    std::u16string wide;
    btl::ToWideString(ansi, btl::kCodePageAcp, wide);
    std::string out;
    btl::ToCodePage(wide, out, btl::kCodePageUtf8);
    return out;
}

// KOBS (QUTEX) text is kept in the data model as UTF-8 with the Japanese hint.
std::string KobsToUtf8(const std::string& kobs) {
    std::u16string wide;
    qutexlib::ConvertQUTEXtoUCS2(kobs, wide);
    std::string out;
    btl::ToCodePage(wide, out, btl::kCodePageUtf8);
    return out;
}

std::string Utf8ToKobs(const std::string& utf8, Hint hint) {
    std::u16string wide;
    btl::ToWideString(utf8, btl::kCodePageUtf8, wide);
    std::string out;
    qutexlib::ConvertUCS2toQUTEX(
        wide, out,
        hint == nvldata::CValue::orh_TraditionalChinese ? qutexlib::eChinese : qutexlib::eJapanese,
        nullptr);
    return out;
}

// Text written as ASCII keeps hint 16; anything else is UTF-8 and says so, so that readers
// downstream do not flatten it as if it were plain ASCII.
Hint HintForUtf8(const std::string& text) {
    return btl::IsStringASCII(text) ? nvldata::CValue::orh_ASCII : nvldata::CValue::orh_Unicode;
}

}  // namespace

void ReadFieldText(const nvldata::CField& field, std::uint64_t layer, EFieldEncoding encoding,
                   std::string& out, Hint& hint) {
    const nvldata::CValue& value = field.GetValue(layer);
    switch (encoding) {
        case EFieldEncoding::Ascii: {
            std::string buffer;
            out = field.GetFlattenedValueString(buffer, layer);
            hint = nvldata::CValue::orh_ASCII;
            return;
        }
        case EFieldEncoding::Kobs: {
            hint = value.GetOrigReprHint();
            if (value.HasQUTEX()) {
                out = value.GetRawQUTEXString();
                return;
            }
            const std::string& text = field.GetValueString(layer);
            out = hint == nvldata::CValue::orh_ASCII || btl::IsStringASCII(text)
                      ? text
                      : Utf8ToKobs(text, hint);
            return;
        }
        case EFieldEncoding::Ansi: {
            const std::string& text = field.GetValueString(layer);
            out = btl::IsStringASCII(text) ? text : Utf8ToAnsi(text);
            hint = nvldata::CValue::orh_Unicode;
            return;
        }
        case EFieldEncoding::Utf8:
            out = field.GetValueString(layer);
            hint = value.GetOrigReprHint();
            return;
    }
}

void WriteFieldText(nvldata::CField& field, std::uint64_t layer, EFieldEncoding encoding,
                    const std::string& text) {
    const bool ascii = btl::IsStringASCII(text);
    switch (encoding) {
        case EFieldEncoding::Ascii:
            field.SetValueString(layer, text, nvldata::CValue::orh_ASCII);
            return;
        case EFieldEncoding::Kobs: {
            // QUTEX is 7-bit: only its decoded form tells plain ASCII from coded text.
            const std::string utf8 = KobsToUtf8(text);
            if (btl::IsStringASCII(utf8)) {
                field.SetValueString(layer, utf8, nvldata::CValue::orh_ASCII);
            } else {
                field.SetValueString(layer, utf8, nvldata::CValue::orh_Japanese);
            }
            return;
        }
        case EFieldEncoding::Ansi:
            if (ascii) {
                field.SetValueString(layer, text, nvldata::CValue::orh_ASCII);
            } else {
                field.SetValueString(layer, AnsiToUtf8(text), nvldata::CValue::orh_Unicode);
            }
            return;
        case EFieldEncoding::Utf8:
            field.SetValueString(layer, text, HintForUtf8(text));
            return;
    }
}

void WriteFieldTextPartial(nvldata::CField& field, std::uint64_t layer, EFieldEncoding encoding,
                           const std::string& text, std::uint64_t offset) {
    const bool ascii = btl::IsStringASCII(text);
    switch (encoding) {
        case EFieldEncoding::Ascii:
            field.SetValuePartial(layer, text, offset, 0, nvldata::CValue::orh_ASCII);
            return;
        case EFieldEncoding::Kobs: {
            const std::string utf8 = KobsToUtf8(text);
            field.SetValuePartial(layer, utf8, offset, 0,
                                  btl::IsStringASCII(utf8) ? nvldata::CValue::orh_ASCII
                                                           : nvldata::CValue::orh_Japanese);
            return;
        }
        case EFieldEncoding::Ansi:
            if (ascii) {
                field.SetValuePartial(layer, text, offset, 0, nvldata::CValue::orh_ASCII);
            } else {
                field.SetValuePartial(layer, AnsiToUtf8(text), offset, 0,
                                      nvldata::CValue::orh_Unicode);
            }
            return;
        case EFieldEncoding::Utf8:
            field.SetValuePartial(layer, text, offset, 0, HintForUtf8(text));
            return;
    }
}

}  // namespace nvlclassic::impl
