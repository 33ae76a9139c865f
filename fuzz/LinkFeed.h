#pragma once

// Feeds the messages of a fuzz input to a codec over an in-memory channel, as its framed driver
// reads them from the Kernel. The input is a run of messages, each a 32-bit little-endian
// message id, a 16-bit little-endian body length and the body (cut short at the input's end).
// The framing (signature, packed header) is added here, so that the fuzzer spends its effort on
// the message bodies; the frame reader has its own target.

#include <PlexaroTesting/FakeIpcChannel.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTarget.h"

namespace plexaro::fuzz {

// Packed value of the framed driver: 7-bit groups, most significant first, the last one with
// its top bit set.
inline void AppendPacked(std::vector<unsigned char>& out, std::uint32_t value) {
    unsigned char groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int k = count - 1; k >= 0; --k)
        out.push_back(static_cast<unsigned char>(groups[k] | (k == 0 ? 0x80 : 0)));
}

// The driver's wire bytes for the messages of `input`.
inline std::vector<unsigned char> FramedMessages(Input input) {
    static constexpr std::string_view signature = "BTLIpcMsgDriverEx Version 1.0";
    std::vector<unsigned char> wire(signature.begin(), signature.end());
    while (!input.Rest().empty()) {
        const std::uint32_t id = input.Word();
        std::size_t length = input.Byte();
        length |= static_cast<std::size_t>(input.Byte()) << 8;
        const std::string_view rest = input.Rest();
        const std::string_view body = rest.substr(0, length);
        std::vector<unsigned char> header;
        AppendPacked(header, static_cast<std::uint32_t>(body.size()));
        AppendPacked(header, id);
        wire.push_back(static_cast<unsigned char>(header.size()));
        wire.insert(wire.end(), header.begin(), header.end());
        wire.insert(wire.end(), body.begin(), body.end());
        input = Input(reinterpret_cast<const std::uint8_t*>(rest.data()) + body.size(),
                      rest.size() - body.size());
    }
    return wire;
}

// Injects the framed messages towards side A, where the codec under test listens, and runs the
// channel until nothing moves. The peer stays open so that the codec's answers (an unknown
// id's version notice) go out. A codec's failure on a message drops the link, as it would a
// real one.
inline void FeedSideA(plexaro::testing::FakeIpcChannel& channel, const std::uint8_t* data,
                      std::size_t size) {
    const std::vector<unsigned char> wire = FramedMessages(Input(data, size));
    channel.Inject(0, wire.data(), wire.size());
    for (int turn = 0; turn < 100000 && channel.PumpOnce(); ++turn) {
    }
}

}  // namespace plexaro::fuzz
