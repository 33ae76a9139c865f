#pragma once

// The change of one source field that the source side hands to the field's subscribers: a
// whole value, or a text written at a column offset of a text value.

#include <PlexaroCore/Value.h>

#include <cstdint>
#include <string>

namespace nvlhand::impl::mpg {

// The representation hint of QUTEX text (the value's own hints are 16, 32, 48 and 64).
inline constexpr std::int32_t c_hintQutex = 1;

struct CMpgFieldUpdate {
    bool partial = false;
    // Full update: the value (never null).
    const nvldata::CValue* value = nullptr;
    // Partial update: the text, its column offset and time stamp (0: now).
    const std::string* text = nullptr;
    std::uint64_t offset = 0;
    std::int64_t time = 0;
    // 1 for QUTEX text, else the value's representation hint.
    std::int32_t hint = nvldata::CValue::orh_ASCII;
};

}  // namespace nvlhand::impl::mpg
