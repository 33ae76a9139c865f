#pragma once

// Pieces of the codecs' protocol trace lines.

namespace nvldata::codecs {

inline const char* FlagText(bool value) {
    return value ? "true" : "false";
}

}  // namespace nvldata::codecs
