#pragma once

// The blocks the peer delays and the test expects back: block i is its number, a colon and a
// filler that depends on i, 1.5 MB long, so that ten blocks fill more than one delay file.

#include <cstdint>
#include <string>

namespace delaypeer {

inline constexpr int kBlockCount = 10;
inline constexpr int kReleasedBeforeKill = 4;
inline constexpr uint64_t kPeriod_s = 10;
inline constexpr size_t kBlockSize = 1'500'000;

inline std::string Block(int index) {
    std::string block = std::to_string(index) + ":";
    block.reserve(kBlockSize);
    while (block.size() < kBlockSize)
        block.push_back(static_cast<char>('a' + (block.size() * 7 + index) % 26));
    return block;
}

inline int BlockIndex(const std::string& block) {
    return std::stoi(block.substr(0, block.find(':')));
}

}  // namespace delaypeer
