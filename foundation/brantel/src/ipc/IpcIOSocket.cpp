#include <cerrno>

#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"

namespace btl {

// The socket's buffers keep the kernel's sizes and autotuning. Fixed 4096-byte buffers, as
// other systems use them, stall Linux links: with buffers that small the receiver's window stays
// below one loopback segment, and the sender then waits for zero-window probes, which back off
// to seconds.
void BTLIpcIOSocket::Attach(int socket) {
    if (!AttachSocket(socket)) {
        const int error = errno;
        LogErr("Failed to watch TCP socket. Error : %d (%s)", error, ipc::ErrorText(error).c_str());
    }
}

}  // namespace btl
