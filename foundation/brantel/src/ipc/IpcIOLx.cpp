#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"

namespace btl {

BTLIpcIOLx::BTLIpcIOLx() = default;

BTLIpcIOLx::BTLIpcIOLx(int socket, const BTLIpcAddress& address)
    : m_address(address), m_nPendingSocket(socket) {}

BTLIpcIOLx::~BTLIpcIOLx() {
    if (m_nPendingSocket >= 0) close(m_nPendingSocket);
}

bool BTLIpcIOLx::Initialize(bool asServer, const BTLIpcLxGuid& guid) {
    m_guid = guid;
    const int fd = m_nPendingSocket;
    m_nPendingSocket = -1;
    if (AttachSocket(fd)) return true;
    const int error = errno;
    LogMsg(
        "Failed to initiate reading on IPC endpoint for address %s.Connection setup "
        "failed.(Error:%u=%s)",
        m_address.ToString().c_str(), static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
    return false;
}

bool BTLIpcIOLx::IsOpen() {
    if (!BTLIpcIOStreamSocket::IsOpen()) return false;
    // Gone once the peer has closed its end and every byte it sent has been read; answered
    // from what reads, writes and the readiness have seen, without asking the kernel.
    return !LinkSeenLost();
}

void BTLIpcIOLx::OnLinkLost(int error) {
    LogMsg(
        "Failed to initiate reading on IPC endpoint for address %s.Connection "
        "failed.(Error:%u=%s)",
        m_address.ToString().c_str(), static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
}

void BTLIpcIOLx::OnWriteFailed(int error) {
    LogMsg("Failed to write to IPC address %s. Connection lost. (Error:%u=%s)",
           m_address.ToString().c_str(), static_cast<unsigned>(error),
           ipc::ErrorText(error).c_str());
}

}  // namespace btl
