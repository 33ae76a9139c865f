#pragma once

// nvldata::CLogRepeatLimiter: keeps one kind of repeated log message from flooding the log.
// The first `limit` messages pass; the next one starts a pause of `suppression` seconds
// (logged once as a warning) during which nothing passes; the first message after the pause
// passes and counts as 1 again.
//
// The instances of the data model live for the whole process and are created on first use:
// UnreasonablyLongNamesLimiter() (50 messages, then 20 minutes), InvalidUtf8Limiter()
// (10 messages, then 5 minutes) and OverlengthDataLimiter() (50 messages, then 10 minutes).
// They, like the model, are used from one thread.

#include <cstdint>
#include <string>

namespace nvldata {

class CLogRepeatLimiter {
public:
    CLogRepeatLimiter(const char* kind, std::int32_t limit, std::int64_t suppression_s);

    // Whether the message may go out now (seconds since 1970); logs the suppression warning
    // when a pause begins.
    bool ShouldLog(std::int64_t now_s);
    bool ShouldLog();

    // Forgets the count and any pause: the limiter starts afresh, as at process start.
    void Reset();

    const std::string& GetKind() const { return m_kind; }

private:
    std::string m_kind;
    std::int32_t m_limit;
    std::int64_t m_suppression_s;
    std::int32_t m_count = 0;
    std::int64_t m_suppressUntil_s = 0;
};

// The same as limiter.ShouldLog().
bool ShouldLogThrottled(CLogRepeatLimiter& limiter);

CLogRepeatLimiter& UnreasonablyLongNamesLimiter();
CLogRepeatLimiter& InvalidUtf8Limiter();
CLogRepeatLimiter& OverlengthDataLimiter();

// The name check of every model item, shared with the configuration model: a name longer than
// 255 bytes is logged as an error, at most as the long-names limiter allows. The name is kept
// in every case.
constexpr std::size_t c_cMaxReasonableNameLength = 255;
void SanityCheckItemName(const std::string& name);

}  // namespace nvldata
