#pragma once

// A time of day (BTLTime) and a date with a time of day (TBTLDateTime<BTLTime>). Both are
// small value types defined entirely here: every program compiles its own copy. Null values
// have all fields -1. Binary forms: the time is hour, minute, second (WriteInt each, 12
// bytes); the date-time is the date's 12 bytes followed by the time's 12 bytes.

#include <cstdint>
#include <ctime>
#include <string>

#include "Brantel/BTLDate.h"
#include "Brantel/BTLPersist.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLSystemTime.h"

namespace btl {

class BTLTime : public IBTLPersist {
public:
    // A null time.
    BTLTime() : m_hour(-1), m_minute(-1), m_second(-1) {}
    // Stores the three values unchecked.
    BTLTime(int hour, int minute, int second) : m_hour(hour), m_minute(minute), m_second(second) {}
    BTLTime(const BTLTime&) = default;
    BTLTime& operator=(const BTLTime&) = default;

    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }

    bool operator==(const BTLTime& other) const {
        return m_hour == other.m_hour && m_minute == other.m_minute && m_second == other.m_second;
    }
    bool operator!=(const BTLTime& other) const { return !(*this == other); }

    // Hour 0..23, minute 0..59, second 0..59.
    bool IsValid() const {
        return m_hour >= 0 && m_hour <= 23 && m_minute >= 0 && m_minute <= 59 && m_second >= 0 &&
               m_second <= 59;
    }
    // True when the hour is -1.
    bool IsNull() const { return m_hour == -1; }

    void Set(const SYSTEMTIME& time) {
        m_hour = time.wHour;
        m_minute = time.wMinute;
        m_second = time.wSecond;
    }

    // "hh:mm:ss", unchecked (25:00:00 prints as it stands); a null time leaves `out` as it was.
    void ToString(std::string& out) const {
        if (m_hour == -1) return;
        FormatString(out, "%02d:%02d:%02d", m_hour, m_minute, m_second);
    }

    void Stream(IBTLOutStream& out) const override {
        out.WriteInt(m_hour);
        out.WriteInt(m_minute);
        out.WriteInt(m_second);
    }
    // Assigns the fields only when all three were read; a short stream throws
    // btl::BTLBufferUnderrunException and leaves the time as it was.
    void Stream(IBTLInStream& in) override {
        int32_t hour = 0, minute = 0, second = 0;
        in.ReadInt(hour);
        in.ReadInt(minute);
        in.ReadInt(second);
        m_hour = hour;
        m_minute = minute;
        m_second = second;
    }

private:
    int32_t m_hour;
    int32_t m_minute;
    int32_t m_second;
};

template <class T = BTLTime>
class TBTLDateTime : public IBTLPersist {
public:
    // Null date and null time.
    TBTLDateTime() = default;
    TBTLDateTime(const BTLDate& date, const T& time) : m_date(date), m_time(time) {}
    TBTLDateTime(const TBTLDateTime&) = default;
    TBTLDateTime& operator=(const TBTLDateTime&) = default;

    const BTLDate& GetDate() const { return m_date; }
    BTLDate& GetDate() { return m_date; }
    const T& GetTime() const { return m_time; }
    T& GetTime() { return m_time; }

    bool operator==(const TBTLDateTime& other) const {
        return m_date == other.m_date && m_time == other.m_time;
    }
    bool operator!=(const TBTLDateTime& other) const { return !(*this == other); }

    // A valid date and a valid time of day.
    bool IsValid() const { return m_date.IsValid() && m_time.IsValid(); }

    void Set(const SYSTEMTIME& time) {
        m_date.Set(time);
        m_time.Set(time);
    }

    // Sets the local date and time of `time` (seconds since 1 January 1970 UTC). Accepts what
    // the 64-bit local-time conversion accepts, 1 January 1970 to 31 December 3000 (UTC);
    // returns false and changes nothing otherwise.
    bool Set(int64_t time) {
        constexpr int64_t kLastSecond = 32535215999;  // 3000-12-31 23:59:59 UTC
        if (time < 0 || time > kLastSecond) return false;
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm local{};
        if (localtime_r(&t, &local) == nullptr) return false;
        m_date = BTLDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
        m_time = T(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
        return true;
    }
    // The same as Set(int64_t), under the name some callers use.
    bool SetFromTime(int64_t time) { return Set(time); }

    // "05 Mar 2024 14:07:09" when valid; otherwise `out` is left as it was.
    void ToString(std::string& out) const {
        if (!IsValid()) return;
        std::string date;
        m_date.ToString(date);
        WithTime(date, out);
    }

    // The date's short form in `locale`, a space and "hh:mm:ss" when valid; otherwise `out` is
    // left as it was.
    void ToShortDate(std::string& out, uint32_t locale) const {
        if (!IsValid()) return;
        std::string date;
        m_date.ToShortDate(date, locale);
        WithTime(date, out);
    }
    // The same as ToShortDate, under the name some callers use.
    void ToShortString(std::string& out, uint32_t locale) const { ToShortDate(out, locale); }

    // The date, then the time. Reading assigns only when both were read whole.
    void Stream(IBTLOutStream& out) const override {
        m_date.Stream(out);
        m_time.Stream(out);
    }
    void Stream(IBTLInStream& in) override {
        BTLDate date;
        T time;
        date.Stream(in);
        time.Stream(in);
        m_date = date;
        m_time = time;
    }

private:
    // `out` = the date text, a space and "hh:mm:ss".
    void WithTime(const std::string& date, std::string& out) const {
        FormatString(out, "%s %02d:%02d:%02d", date.c_str(), m_time.GetHour(), m_time.GetMinute(),
                     m_time.GetSecond());
    }

    BTLDate m_date;
    T m_time;
};

}  // namespace btl
