#pragma once

// A cipher writer and reader that sit between a binary stream and another byte writer or
// reader and encipher everything passing through them with XTEA (32 cycles, constant
// 0x9E3779B9) in 8-byte blocks: each block's bytes 0-3 and 4-7 are its two 32-bit halves,
// little-endian, and the key's four words are the cipher's key words.
//
// A run is everything written between (re)arming the writer and flushing it: optionally one
// marker block first (the 4-byte marker "BTLX" and four zero bytes), then the data bytes, the
// last block filled up with zero bytes. A run with no Write at all writes nothing. To learn the
// enciphered length of a run before writing it, put a cipher writer in front of a
// BTLBinaryMeasureStream, stream the record and Flush.
//
// The key is the creator's: it supplies the four words and keeps them alive as long as the
// writer or reader. A wrong key is not detected; the reader delivers whatever deciphering gives.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLPersist.h"

namespace btl {

// One XTEA block operation in place on two little-endian halves.
void XteaEncipherBlock(unsigned char block[8], const uint32_t key[4]);
void XteaDecipherBlock(unsigned char block[8], const uint32_t key[4]);

class BTLBinaryCryptoWriter : public IBTLBinaryWriter {
public:
    // Enabled, marker block on, a run pending. Neither pointer is owned.
    BTLBinaryCryptoWriter(IBTLBinaryWriter* next, const uint32_t* key);
    BTLBinaryCryptoWriter(const BTLBinaryCryptoWriter&) = delete;
    BTLBinaryCryptoWriter& operator=(const BTLBinaryCryptoWriter&) = delete;

    // Enciphers the bytes into the run (or, when disabled, passes them on unchanged).
    void Write(const void* data, std::size_t count) override;
    // Ends the run: a partly filled block is filled with zero bytes, enciphered and written.
    void Flush();
    // Starts a new run (after Flush): enabled, and a marker block first when marker blocks
    // are on.
    void BeginRun();

    // Disabled, every Write passes straight to the next writer (a clear header, say).
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetMarkerBlock(bool marker) { m_markerBlock = marker; }

private:
    IBTLBinaryWriter* m_next;
    bool m_enabled = true;
    unsigned char m_block[8] = {};
    std::size_t m_fill = 0;
    bool m_firstBlockPending = true;
    bool m_markerBlock = true;
    const uint32_t* m_key;
};

class BTLBinaryCryptoReader : public IBTLBinaryReader {
public:
    // Enabled, marker block on, a run pending. Neither pointer is owned.
    BTLBinaryCryptoReader(IBTLBinaryReader* next, const uint32_t* key);
    BTLBinaryCryptoReader(const BTLBinaryCryptoReader&) = delete;
    BTLBinaryCryptoReader& operator=(const BTLBinaryCryptoReader&) = delete;

    // Delivers exactly `count` deciphered bytes (or, when disabled, the next reader's bytes).
    // A short next reader throws BTLBufferUnderrunException; `dest` may then hold part.
    void Read(void* dest, std::size_t count) override;
    // Starts reading a new run: enabled, the marker block (when on) skipped first, and the
    // rest of the previous run's last block dropped.
    void BeginRun();
    // Ends the run: later reads pass through unchanged.
    void EndRun() { m_enabled = false; }

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetMarkerBlock(bool marker) { m_markerBlock = marker; }

private:
    IBTLBinaryReader* m_next;
    bool m_enabled = true;
    unsigned char m_block[8] = {};
    std::size_t m_position = 0;
    bool m_firstBlockPending = true;
    bool m_markerBlock = true;
    const uint32_t* m_key;
};

}  // namespace btl
