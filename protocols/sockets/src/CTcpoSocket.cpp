#include "PlexaroSockets/CTcpoSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdarg>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"

namespace {

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    btl::VFormatString(text, format, args);
    va_end(args);
    return text;
}

}  // namespace

CTcpoSocket::~CTcpoSocket() {
    Reset();
}

bool CTcpoSocket::Send(const void* data, uint32_t length) {
    return m_sendQueue.Send(*this, data, length);
}

void CTcpoSocket::Reset() {
    m_sendQueue.Clear();
    m_received.clear();
    m_frame = Frame{0, nullptr};
    m_phase = eWaitStx;
    m_nLengthBytes = 0;
    m_position = 0;
    m_frameLength = 0;
    GCSocket::Close();
}

const std::string& CTcpoSocket::PeerAddress() {
    if (m_peerAddress.empty()) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        char text[INET_ADDRSTRLEN] = {};
        const SOCKET fd = GetSocket();
        if (fd != INVALID_SOCKET &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET &&
            inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) != nullptr) {
            m_peerAddress = text;
        } else {
            m_peerAddress = "UNKNOWN";
        }
    }
    return m_peerAddress;
}

void CTcpoSocket::OnReceive() {
    uint32_t received = 0;
    if (!Receive(m_receiveBuffer, sizeof m_receiveBuffer, received) || received == 0) return;
    for (uint32_t i = 0; i < received; ++i) {
        if (!Feed(m_receiveBuffer[i])) return;
    }
}

bool CTcpoSocket::Feed(unsigned char byte) {
    switch (m_phase) {
        case eWaitStx:
            if (byte != STX) {
                RefuseFrame(Text("first byte 0x%02X is not STX", byte));
                return false;
            }
            m_phase = eLength;
            m_nLengthBytes = 0;
            return true;
        case eLength: {
            m_lengthBytes[m_nLengthBytes++] = byte;
            if (m_nLengthBytes < 4) return true;
            uint32_t length = 0;
            for (unsigned char b : m_lengthBytes) length = (length << 8) | b;
            if (length < kMinFrameLength_bytes) {
                RefuseFrame(Text("frame length %u is too short", length));
                return false;
            }
            if (length > m_maxFrame_bytes) {
                RefuseFrame(
                    Text("frame length %u is above the limit of %u", length, m_maxFrame_bytes));
                return false;
            }
            m_frameLength = length;
            m_frame = Frame{length, std::make_unique<unsigned char[]>(length)};
            m_frame.bytes[0] = STX;
            for (uint32_t i = 0; i < 4; ++i) m_frame.bytes[1 + i] = m_lengthBytes[i];
            m_position = 5;
            m_phase = eRest;
            return true;
        }
        case eRest:
            m_frame.bytes[m_position++] = byte;
            if (m_position < m_frameLength) return true;
            if (byte != ETX) {
                RefuseFrame(Text("last byte 0x%02X is not ETX", byte));
                return false;
            }
            m_received.push_back(std::move(m_frame));
            m_frame = Frame{0, nullptr};
            m_phase = eWaitStx;
            PostMessage(0, 0);
            return true;
    }
    return false;
}

void CTcpoSocket::RefuseFrame(const std::string& reason) {
    btl::LogErr("Framing error on socket %s: %s, closing connection.", GetDescription().c_str(),
                reason.c_str());
    Reset();
}

void CTcpoSocket::OnSend() {
    m_sendQueue.Flush(*this);
}

intptr_t CTcpoSocket::OnPostedMessage(uintptr_t, intptr_t) {
    if (m_received.empty()) return 0;
    // Off the queue before the call: OnMessage may Reset, which empties it.
    Frame frame = std::move(m_received.front());
    m_received.pop_front();
    OnMessage(frame.bytes.get(), frame.length);
    return 0;
}
