#pragma once

// The three constants of the system checksum (see BTLChecksum.h). Delay files, persistence
// files, stored FIX messages and checksummed configuration texts carry values made with them,
// and one program checks what another wrote: they are fixed for good. Changing any of them
// makes every stored checksum fail to validate.

#include <cstdint>

namespace btl {

// The running key's value before the first byte.
inline constexpr uint16_t kChecksumStartKey = 55665;
// The running key is multiplied by this after each byte...
inline constexpr uint16_t kChecksumMultiplier = 52845;
// ...and this is added to it.
inline constexpr uint16_t kChecksumAddend = 22719;

}  // namespace btl
