#pragma once

// The system's English text for an errno value, for the transports' log lines.

#include <string>

#include "Brantel/BTLProcessUtils.h"

namespace btl::ipc {

inline std::string ErrorText(int code) {
    std::string text;
    GetWin32ErrorString(static_cast<uint32_t>(code), text);
    return text;
}

}  // namespace btl::ipc
