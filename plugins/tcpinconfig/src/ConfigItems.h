#pragma once

// Item readers shared by the configuration formats.

#include <cstdint>
#include <string>

#include "Brantel/BTLPersist.h"
#include "Strandel/QZMemDevices.h"
#include "Strandel/QZStreams.h"
#include "Strandel/QZString.h"

namespace tcpinconfig {

inline unsigned char ReadByte(btl::IBTLInStream& in) {
    unsigned char value = 0;
    in.ReadUChar(value);
    return value;
}

inline int32_t ReadInt(btl::IBTLInStream& in) {
    int32_t value = 0;
    in.ReadInt(value);
    return value;
}

inline uint64_t ReadCount(btl::IBTLInStream& in) {
    uint64_t value = 0;
    in.ReadUInt64(value);
    return value;
}

inline std::string ReadString(btl::IBTLInStream& in) {
    qz::QZString value;
    in >> value;
    return std::string(value.data(), value.length());
}

// Runs `read` over the stored hexadecimal text; nothing for an empty text.
template <class Read>
void ReadStoredText(const std::string& text, Read read) {
    if (text.empty()) return;
    qz::CMemStreamBuf buffer(text.data(), text.size());
    qz::CPortableInputStream in(buffer);
    read(in);
}

}  // namespace tcpinconfig
