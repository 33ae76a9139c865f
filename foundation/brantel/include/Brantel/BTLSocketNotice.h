#pragma once

// The socket notices of the window-message sockets (BTLIpcSocketWin.h): the network events
// and the message that carries them, as the notice thread posts them and the socket objects
// read them.

#include <cstdint>

#include "Brantel/BTLMessageQueue.h"

namespace btl {

// Network events of a notice, with the values Windows Sockets gives them.
inline constexpr uint32_t FD_READ = 0x01;
inline constexpr uint32_t FD_WRITE = 0x02;
inline constexpr uint32_t FD_OOB = 0x04;
inline constexpr uint32_t FD_ACCEPT = 0x08;
inline constexpr uint32_t FD_CONNECT = 0x10;
inline constexpr uint32_t FD_CLOSE = 0x20;

// The message that carries a socket notice.
inline constexpr uint32_t kSocketWinMessage = WM_USER + 57;  // 1081

// The event word of a notice: the event in the low 16 bits, the error in the high 16.
constexpr intptr_t MakeSocketEventWord(uint32_t event, int error) {
    return static_cast<intptr_t>((static_cast<uint32_t>(error) << 16) | (event & 0xFFFF));
}

}  // namespace btl
