#include "PlexaroSockets/GCMsgSocket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

// Delivered bodies up to this size are kept for reuse, and at most this many of them: steady
// traffic of small messages then allocates nothing, while a rare large one is given back.
constexpr size_t kSpareBodyCapacity_bytes = 4096;
constexpr size_t kMaxSpareBodies = 32;

}  // namespace

GCMsgSocket::~GCMsgSocket() {
    Close();
}

void GCMsgSocket::Close() {
    m_received.clear();
    m_sendQueue.clear();
    m_queued_bytes = 0;
    GCSocket::Close();
    ResetReadState();
    m_readHeld = false;
}

void GCMsgSocket::ResetReadState() {
    m_readingBody = false;
    m_lengthReceived = 0;
    m_bodyReceived = 0;
    m_bodyLength = 0;
    m_filling = false;
    m_filled.clear();
}

std::vector<char> GCMsgSocket::TakeBuffer() {
    if (m_spare.empty()) return {};
    std::vector<char> buffer = std::move(m_spare.back());
    m_spare.pop_back();
    buffer.clear();
    return buffer;
}

void GCMsgSocket::CompleteMessage() {
    m_received.push_back(std::move(m_filled));
    m_filled = std::vector<char>();
    m_filling = false;
    m_readingBody = false;
    m_lengthReceived = 0;
    PostMessage(0, 0);
}

void GCMsgSocket::OnReceive() {
    // Too much waits for delivery: leave the bytes in the socket, so that TCP holds the peer
    // back; delivery resumes the notices.
    if (m_received.size() >= kMaxWaitingMessages) {
        m_readHeld = true;
        return;
    }
    uint32_t received = 0;
    if (!Receive(m_receiveBuffer, sizeof m_receiveBuffer, received) || received == 0) return;

    const char* in = m_receiveBuffer;
    const char* const end = m_receiveBuffer + received;
    while (in < end) {
        if (!m_readingBody) {
            m_lengthBytes[m_lengthReceived++] = static_cast<unsigned char>(*in++);
            if (m_lengthReceived < 4) continue;
            uint32_t networkLength;
            std::memcpy(&networkLength, m_lengthBytes, 4);
            m_bodyLength = ntohl(networkLength);
            if (!CheckLength(m_bodyLength)) {
                Close();
                return;
            }
            m_readingBody = true;
            m_bodyReceived = 0;
            m_filling = true;
            m_filled = TakeBuffer();
            m_filled.resize(m_bodyLength);
            // An empty body completes at once rather than waiting for a byte that belongs to
            // the next message.
            if (m_bodyLength == 0) CompleteMessage();
            continue;
        }
        // Copy what belongs to this body, stopping after the second byte once so that the
        // signature is checked before the rest is taken.
        uint32_t want = m_bodyLength - m_bodyReceived;
        if (m_bodyReceived < 2 && m_bodyLength >= 2) want = 2 - m_bodyReceived;
        const uint32_t take = std::min<uint32_t>(want, static_cast<uint32_t>(end - in));
        const uint32_t before = m_bodyReceived;
        std::memcpy(m_filled.data() + m_bodyReceived, in, take);
        in += take;
        m_bodyReceived += take;
        if (before < 2 && m_bodyReceived == 2 && !CheckSignature(m_filled.data())) {
            Close();
            return;
        }
        if (m_bodyReceived == m_bodyLength) CompleteMessage();
    }
}

intptr_t GCMsgSocket::OnPostedMessage(uintptr_t, intptr_t) {
    if (m_received.empty()) return 0;
    std::vector<char> body = std::move(m_received.front());
    m_received.pop_front();
    OnMessage(body.data(), static_cast<uint32_t>(body.size()));
    if (body.capacity() <= kSpareBodyCapacity_bytes && m_spare.size() < kMaxSpareBodies)
        m_spare.push_back(std::move(body));
    // OnMessage may have closed the socket; a held read resumes only on an open one.
    if (m_readHeld && m_received.size() < kMaxWaitingMessages / 2 && IsConnected()) {
        m_readHeld = false;
        ResumeReadNotices();
    }
    return 0;
}

bool GCMsgSocket::Send(const void* body, uint32_t length) {
    return SendWithTail(body, length, nullptr, 0);
}

bool GCMsgSocket::SendWithTail(const void* head, uint32_t headLength, const void* tail,
                               uint32_t tailLength) {
    if (!IsOpen()) return false;
    if (tail == nullptr || tailLength == 0) tailLength = 0;
    const uint32_t bodyLength = headLength + tailLength;
    const uint32_t frameLength = bodyLength + 4;
    m_frame.resize(frameLength);
    const uint32_t networkLength = htonl(bodyLength);
    std::memcpy(m_frame.data(), &networkLength, 4);
    if (headLength != 0) std::memcpy(m_frame.data() + 4, head, headLength);
    if (tailLength != 0) std::memcpy(m_frame.data() + 4 + headLength, tail, tailLength);

    uint32_t sent = 0;
    if (m_sendQueue.empty()) {
        if (!SendRaw(m_frame.data(), frameLength, sent)) return false;
        if (sent == frameLength) return true;
    }
    SendBlock block{frameLength - sent, 0, std::make_unique<char[]>(frameLength - sent)};
    std::memcpy(block.frame.get(), m_frame.data() + sent, frameLength - sent);
    m_queued_bytes += block.length;
    m_sendQueue.push_back(std::move(block));
    return true;
}

void GCMsgSocket::OnSend() {
    while (!m_sendQueue.empty()) {
        SendBlock& block = m_sendQueue.front();
        const uint32_t rest = block.length - block.sent;
        uint32_t sent = 0;
        if (!SendRaw(block.frame.get() + block.sent, rest, sent)) return;
        m_queued_bytes -= sent;
        if (sent < rest) {
            block.sent += sent;
            return;
        }
        m_sendQueue.pop_front();
    }
}
