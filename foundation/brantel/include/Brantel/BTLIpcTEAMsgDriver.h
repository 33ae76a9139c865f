#pragma once

// The enciphered message driver: the plain driver's framing with every body enciphered by XTEA
// (32 cycles per 8-byte block, each block on its own) under a 128-bit key that the creator
// supplies. The system builds no key in: whoever creates a driver hands it the key, from its
// own configuration.
//
// Wire format, each direction (all numbers little-endian): a 12-byte header (the 32-bit word 1,
// the enciphered length n, the message id), then n enciphered bytes, n a multiple of 8.
// Deciphered they hold a marker word, the plaintext length L, the ELF hash of the plaintext,
// the L plaintext bytes (the message's binary stream encoding) and zero bytes up to n; n is
// L + 12 rounded up to a multiple of 8. Block halves are the block's first and last four bytes
// read little-endian; the key's four words are the cipher's four key words in order.
//
// A body enciphered under another key, damaged, or of a wrong length is refused: a debug line
// "BTLIpcTEAMsgDriver closed - unable to decipher message", the sink's OnIpcDriverClose, and
// ReadMsg answers false; the driver leaves closing the channel to its owner.
//
// Threads: no locks; every call comes on the thread that drives the channel's events.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Brantel/BTLIpcFrameDriverBase.h"
#include "Brantel/BTLPersist.h"

namespace btl {

class BTLIpcTEAMsgDriver;

class IBTLIpcTEAMsgDriverSink {
public:
    // A whole enciphered frame of `cipherLength` bytes is queued; the sink calls
    // driver->ReadMsg(&message) during this call.
    virtual void OnIpcDriverReadMsg(BTLIpcTEAMsgDriver* driver, uint32_t msgId,
                                    uint32_t cipherLength) = 0;
    // Pull mode: the write queue has drained; the sink may WriteMsg its next message.
    virtual void OnIpcDriverWriteMsg(BTLIpcTEAMsgDriver* driver) {}
    // The channel closed or failed, a body could not be deciphered, or the link was dropped for
    // bad framing. Comes once.
    virtual void OnIpcDriverClose() = 0;

protected:
    ~IBTLIpcTEAMsgDriverSink() = default;
};

class BTLIpcTEAMsgDriver : public BTLIpcFrameDriverBase {
public:
    // The marker word that leads every deciphered body.
    static constexpr uint32_t c_nMarker = 0x58544541u;  // "AETX" little-endian

    // Copies `key`; the read queue awaits a 12-byte header; makes itself the channel's sink.
    BTLIpcTEAMsgDriver(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, IBTLIpcTEAMsgDriverSink* sink,
                       const uint32_t (&key)[4]);
    // Frees the queues and wipes the key; leaves the channel alone.
    ~BTLIpcTEAMsgDriver() override;

    // Enciphers and queues the message; flushes in eWriteImmediate. True. A body above
    // c_nIpcMaxBodyBytes throws btl::BTLIPCException with nothing queued.
    bool WriteMsg(const IBTLIpcMsg& message);
    // The pull loop (see BTLIpcMsgDriver::WriteMsg()).
    void WriteMsg();
    // Deciphers the frame now being delivered and streams it into `message`. False (after the
    // debug line and OnIpcDriverClose) when the body is refused; `message` is then unchanged.
    // Throws btl::BTLBufferUnderrunException when no frame is being delivered, or the message
    // reads more than its plaintext.
    bool ReadMsg(IBTLIpcMsg* message);

    // The ELF hash of the System V object file format over `count` bytes.
    static uint32_t ElfHash(const unsigned char* data, size_t count);

protected:
    void OnFrame(uint32_t msgId, uint32_t bodyLength) override;
    void OnLinkClosed() override;
    void OnPull() override;

private:
    void Encipher(unsigned char* data, size_t count) const;
    void Decipher(unsigned char* data, size_t count) const;
    bool Refuse();

    IBTLIpcTEAMsgDriverSink* m_pSink;
    uint32_t m_key[4];
    bool m_bFramePending = false;
    std::vector<unsigned char> m_cipherBuffer;  // reused for every outgoing body
};

}  // namespace btl
