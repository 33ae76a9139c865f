#pragma once

// Test support for the wire forms of the core: bodies written to memory and read back, the
// Kernel's routing of a framed body to one recipient, and bytes shown as hex.

#include <PlexaroCore/KernelRoutingMsg.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <Brantel/BTLBinaryStream.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nvldata::testing {

using Bytes = std::vector<unsigned char>;

// What `write` puts on a fresh out-stream (positions start at 0, as in a message body).
inline Bytes Written(const std::function<void(btl::IBTLOutStream&)>& write) {
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    write(out);
    return memory.CopyBuffer();
}

inline Bytes BodyOf(const btl::IBTLPersist& message) {
    return Written([&](btl::IBTLOutStream& out) { message.Stream(out); });
}

inline void ReadFrom(const Bytes& bytes, btl::IBTLPersist& message) {
    btl::BTLBinaryMemoryReader memory(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&memory);
    message.Stream(in);
}

// Parses a framed body as the Kernel does; false for a malformed one.
inline bool Parse(nvlipcrt::CKernelRoutingMsg& kernel, const Bytes& framed,
                  std::uint32_t msgId = 7) {
    kernel.PrepareRead(msgId, static_cast<std::uint32_t>(framed.size()));
    ReadFrom(framed, kernel);
    return kernel.Parse();
}

// The delivered body of a parsed message for one recipient.
inline Bytes Deliver(nvlipcrt::CKernelRoutingMsg& kernel, std::int32_t sender,
                     std::int32_t recipient) {
    kernel.PrepareWrite(sender, recipient);
    return BodyOf(kernel);
}

// Routes a framed body from `sender` to `recipient`: what that recipient reads.
inline Bytes Route(const Bytes& framed, std::int32_t sender, std::int32_t recipient) {
    nvlipcrt::CKernelRoutingMsg kernel;
    if (!Parse(kernel, framed)) return {};
    return Deliver(kernel, sender, recipient);
}

inline std::string Hex(const Bytes& bytes) {
    return HexBytes(bytes);
}

}  // namespace nvldata::testing
