#pragma once

// nvlhand::CLogSuppressor: keeps a message that could repeat every second from flooding the
// log. At most 30 of the guarded messages are let through, then none for 15 minutes (with one
// warning saying so), then again at most 30.
//
// Threads: one caller at a time. Time: seconds, passed in by the caller so that tests drive it.

#include <cstdint>
#include <string>

namespace nvlhand {

class CLogSuppressor {
public:
    static constexpr std::uint32_t c_maxMessages = 30;
    static constexpr std::int64_t c_suppressSeconds = 900;

    explicit CLogSuppressor(std::string name) : m_name(std::move(name)) {}

    // True when the caller should log its message now; `now_s` in seconds.
    bool MayLog(std::int64_t now_s);
    // The same with the current time.
    bool MayLog();

private:
    std::string m_name;
    std::uint32_t m_count = 0;
    std::int64_t m_suppressedUntil_s = 0;
};

}  // namespace nvlhand
