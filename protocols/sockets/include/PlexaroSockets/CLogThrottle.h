#pragma once

// CLogThrottle: keeps one kind of repeated log message from flooding the log. The first 20
// messages pass; the 21st is replaced by the warning "Suppressing logging of <name> for 5
// minutes in order to reduce possible performance impact of excessive logging", and nothing
// passes for 300 seconds; the first message after that passes and counts as 1 again. The count
// does not decay: 20 messages spread over days also start a pause.
//
// One thread uses an object; it is not locked.

#include <cstdint>
#include <string>

class CLogThrottle {
public:
    explicit CLogThrottle(std::string name, int32_t limit = 20, int32_t suppression_min = 5);

    // Whether the message may be logged now, at `now_s` seconds since 1970; logs the warning
    // when a pause begins.
    bool Allow(int64_t now_s);
    // Allow at the current time.
    bool Allow();

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    int32_t m_nLimit;
    int32_t m_nSuppression_min;
    int64_t m_suppressedUntil_s = 0;  // 0 while not suppressing
    int32_t m_nCount = 0;
};
