#pragma once

// How classic field text is read from and written to the data model, by the handler's field
// encoding: ASCII (non-ASCII characters become '?'), KOBS (QUTEX text, kept in the data model
// as UTF-8 with the Japanese hint and encoded again when read), ANSI
// (the process's ANSI code page, CP1252 unless the registry names another, through iconv) or
// UTF-8 (the stored text unchanged).

#include <PlexaroCore/Value.h>

#include <cstdint>
#include <string>

namespace nvldata {
class CField;
}

namespace nvlclassic::impl {

enum class EFieldEncoding : std::int32_t { Ascii = 0, Kobs = 1, Ansi = 2, Utf8 = 3 };

// The field's text on `layer` in the encoding, and the representation hint that goes with it
// (16 for ASCII, 64 for ANSI, the value's own hint otherwise).
void ReadFieldText(const nvldata::CField& field, std::uint64_t layer, EFieldEncoding encoding,
                   std::string& out, nvldata::CValue::EOrigReprHint& hint);
// Writes a whole value, or a partial one at `offset`, given in the encoding.
void WriteFieldText(nvldata::CField& field, std::uint64_t layer, EFieldEncoding encoding,
                    const std::string& text);
void WriteFieldTextPartial(nvldata::CField& field, std::uint64_t layer, EFieldEncoding encoding,
                           const std::string& text, std::uint64_t offset);

}  // namespace nvlclassic::impl
