#include "Brantel/BTLIpcTEAMsgDriver.h"

#include <crypto++/tea.h>

#include <string.h>

#include <cstring>
#include <memory>

#include "Brantel/BTLBinaryStreamT.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "ipc/DriverSupport.h"

namespace btl {

namespace {

constexpr size_t c_nBlockBytes = 8;
constexpr size_t c_nPrefixBytes = 12;  // marker, plaintext length, hash
constexpr size_t c_nStackBodyBytes = 4096;

// Crypto++ reads block halves and key words big-endian; this link keeps them little-endian.
void SwapWords(unsigned char* data, size_t count) {
    for (size_t i = 0; i + 4 <= count; i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
}

void KeyBytes(const uint32_t (&key)[4], unsigned char (&bytes)[16]) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[4 * i] = static_cast<unsigned char>(key[i] >> 24);
        bytes[4 * i + 1] = static_cast<unsigned char>(key[i] >> 16);
        bytes[4 * i + 2] = static_cast<unsigned char>(key[i] >> 8);
        bytes[4 * i + 3] = static_cast<unsigned char>(key[i]);
    }
}

template <class Cipher>
void ProcessBlocks(const uint32_t (&key)[4], unsigned char* data, size_t count) {
    unsigned char keyBytes[16];
    KeyBytes(key, keyBytes);
    Cipher cipher(keyBytes, sizeof keyBytes);
    explicit_bzero(keyBytes, sizeof keyBytes);
    SwapWords(data, count);
    for (size_t offset = 0; offset + c_nBlockBytes <= count; offset += c_nBlockBytes) {
        cipher.ProcessBlock(data + offset);
    }
    SwapWords(data, count);
}

}  // namespace

BTLIpcTEAMsgDriver::BTLIpcTEAMsgDriver(IBTLIpcIO* io, BTLIpcMsgWriteMode mode,
                                       IBTLIpcTEAMsgDriverSink* sink, const uint32_t (&key)[4])
    : BTLIpcFrameDriverBase(io, mode, ipc::c_nReadUnlimited), m_pSink(sink) {
    std::memcpy(m_key, key, sizeof m_key);
}

BTLIpcTEAMsgDriver::~BTLIpcTEAMsgDriver() {
    explicit_bzero(m_key, sizeof m_key);
}

uint32_t BTLIpcTEAMsgDriver::ElfHash(const unsigned char* data, size_t count) {
    uint32_t hash = 0;
    for (size_t i = 0; i < count; ++i) {
        hash = (hash << 4) + data[i];
        const uint32_t high = hash & 0xF0000000u;
        if (high != 0) hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

void BTLIpcTEAMsgDriver::Encipher(unsigned char* data, size_t count) const {
    ProcessBlocks<CryptoPP::XTEA::Encryption>(m_key, data, count);
}

void BTLIpcTEAMsgDriver::Decipher(unsigned char* data, size_t count) const {
    ProcessBlocks<CryptoPP::XTEA::Decryption>(m_key, data, count);
}

bool BTLIpcTEAMsgDriver::WriteMsg(const IBTLIpcMsg& message) {
    TBTLBinaryOutStream<TBTLBinaryWriterBuffer> plain;
    message.Stream(plain);
    const size_t plainLength = plain.GetSize();
    if (plainLength > c_nIpcMaxBodyBytes - c_nPrefixBytes - c_nBlockBytes) {
        LogErr("Message %u of %zu bytes exceeds the limit of %u bytes and was not sent",
               message.GetMsgId(), plainLength, c_nIpcMaxBodyBytes);
        throw BTLIPCException();
    }
    const size_t cipherLength =
        (plainLength + c_nPrefixBytes + c_nBlockBytes - 1) / c_nBlockBytes * c_nBlockBytes;

    m_cipherBuffer.assign(cipherLength, 0);
    unsigned char* body = m_cipherBuffer.data();
    ipc::PutLE32(body, c_nMarker);
    ipc::PutLE32(body + 4, static_cast<uint32_t>(plainLength));
    ipc::PutLE32(body + 8, ElfHash(plain.GetData(), plainLength));
    if (plainLength > 0) std::memcpy(body + c_nPrefixBytes, plain.GetData(), plainLength);
    Encipher(body, cipherLength);

    QueueHeader(static_cast<uint32_t>(cipherLength), message.GetMsgId());
    m_writeQueue.Write(body, cipherLength);
    FrameQueued();
    return true;
}

void BTLIpcTEAMsgDriver::WriteMsg() {
    RunPullLoop();
}

void BTLIpcTEAMsgDriver::OnFrame(uint32_t msgId, uint32_t bodyLength) {
    m_bFramePending = true;
    struct Done {
        bool& pending;
        ~Done() { pending = false; }
    } done{m_bFramePending};
    m_pSink->OnIpcDriverReadMsg(this, msgId, bodyLength);
}

bool BTLIpcTEAMsgDriver::ReadMsg(IBTLIpcMsg* message) {
    // Only the frame being delivered can be read, and only once: a second read would take the
    // next frame's bytes.
    if (!m_bFramePending) throw BTLBufferUnderrunException();
    const size_t cipherLength = m_nBodyLeft;

    unsigned char stackBody[c_nStackBodyBytes];
    std::unique_ptr<unsigned char[]> heapBody;
    unsigned char* body = stackBody;
    if (cipherLength > sizeof stackBody) {
        heapBody.reset(new unsigned char[cipherLength]);
        body = heapBody.get();
    }
    if (!m_readQueue.Read(body, cipherLength)) throw BTLBufferUnderrunException();
    m_nBodyLeft = 0;
    m_bFramePending = false;

    if (cipherLength % c_nBlockBytes != 0 || cipherLength < c_nPrefixBytes) return Refuse();
    Decipher(body, cipherLength);
    const uint32_t plainLength = ipc::GetLE32(body + 4);
    if (ipc::GetLE32(body) != c_nMarker || plainLength > cipherLength - c_nPrefixBytes ||
        ElfHash(body + c_nPrefixBytes, plainLength) != ipc::GetLE32(body + 8)) {
        return Refuse();
    }
    TBTLBinaryInStream<TBTLBinaryReaderBuffer> in(body + c_nPrefixBytes,
                                                  body + c_nPrefixBytes + plainLength);
    message->Stream(in);
    return true;
}

bool BTLIpcTEAMsgDriver::Refuse() {
    LogDbg("BTLIpcTEAMsgDriver closed - unable to decipher message");
    ReportClosed();
    return false;
}

void BTLIpcTEAMsgDriver::OnLinkClosed() {
    m_pSink->OnIpcDriverClose();
}

void BTLIpcTEAMsgDriver::OnPull() {
    m_pSink->OnIpcDriverWriteMsg(this);
}

}  // namespace btl
