#pragma once

// One fuzz target per parser of bytes from outside. A target file defines its entry point with
// PLEXARO_FUZZ_TARGET(name) { ... }, named as the file. Built for libFuzzer (PLEXARO_FUZZ_ENTRY
// set, one program per target) the entry point is LLVMFuzzerTestOneInput; in the replay test
// every target is linked into one binary and found by name through Entries(), so that each
// seed corpus file runs through the same code in the normal build.
//
// An entry point returns 0. It may let nothing escape but the exceptions the parser documents
// for bad input (which it catches itself): anything else is a finding.

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace plexaro::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

// The entry points linked into this binary, by target name.
inline std::map<std::string, Entry>& Entries() {
    static std::map<std::string, Entry> entries;
    return entries;
}

inline bool Register(const char* name, Entry entry) {
    Entries()[name] = entry;
    return true;
}

// Logging without a file, and no callbacks: parsers log what they refuse, and a fuzzer runs
// millions of inputs.
inline void QuietLogging() {
    static const bool done = [] {
        btl::InitializeLoggingDir("fuzz", false, "", true, true);
        return true;
    }();
    (void)done;
}

// Reads the leading bytes of an input as small numbers for a target's options, then hands out
// the rest.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // The next byte (0 once none is left).
    std::uint8_t Byte() {
        if (m_size == 0) return 0;
        --m_size;
        return *m_data++;
    }
    // The next four bytes, little-endian.
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(Byte()) << (8 * k);
        return value;
    }
    // The rest, split at a share of it chosen by the next byte.
    std::string_view TakePart() {
        const std::size_t cut = m_size == 0 ? 0 : Byte() % (m_size + 1);
        std::string_view part(reinterpret_cast<const char*>(m_data), std::min(cut, m_size));
        m_data += part.size();
        m_size -= part.size();
        return part;
    }
    std::string_view Rest() const {
        return std::string_view(reinterpret_cast<const char*>(m_data), m_size);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

}  // namespace plexaro::fuzz

#ifdef PLEXARO_FUZZ_ENTRY
#define PLEXARO_FUZZ_LIBFUZZER_ENTRY(NAME)                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return NAME(data, size);                                                        \
    }
#else
#define PLEXARO_FUZZ_LIBFUZZER_ENTRY(NAME)
#endif

#define PLEXARO_FUZZ_TARGET(NAME)                                \
    static int NAME(const std::uint8_t* data, std::size_t size); \
    [[maybe_unused]] static const bool NAME##_registered =       \
        ::plexaro::fuzz::Register(#NAME, &NAME);                 \
    PLEXARO_FUZZ_LIBFUZZER_ENTRY(NAME)                           \
    static int NAME(const std::uint8_t* data, std::size_t size)
