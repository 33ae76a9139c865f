#pragma once

// The statistics log: time-stamped statistics lines appended to weekly text files in the
// "Stats" folder of the installation, "<root>/Stats/<name>-<YYYY>w<WW>.txt" (week of the year
// 00 to 53, weeks starting on Monday). Every line reads
//   DD-MM-YYYY,HH:MM:SS,<item>,<value> CR LF
// Several processes may write to the same file at once: all logs of one name share a guard
// (an exclusive flock on the lock file "<root>/Stats/.Mtx<name>StatsLog.lock"), so lines never
// interleave. Writers take a timestamp (UpdateTime) before they write.

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "Brantel/BTLClock.h"

namespace btl {

class BTLStatsLog {
public:
    BTLStatsLog() = default;
    // Waits for the guard at most 10,000 ms, then closes the file and the guard.
    virtual ~BTLStatsLog();
    BTLStatsLog(const BTLStatsLog&) = delete;
    BTLStatsLog& operator=(const BTLStatsLog&) = delete;

    // Keeps the name (file names use its first 49 characters) and opens the shared guard.
    void Initialise(const char* name);
    // Takes a new timestamp for the lines that follow and switches to a new week's file when
    // the date moved into another week. Reports whether the hour and the minute changed since
    // the last timestamp (both true the first time). False when the guard could not be taken
    // within 10,000 ms.
    bool UpdateTime(bool& minuteChanged, bool& hourChanged);
    // Appends "<timestamp>,<item>,<value>" CR LF at the current end of the week's file. False
    // when the guard could not be taken or no timestamp was ever taken; true (and nothing
    // written) when the week's file could not be opened.
    bool Write(const char* item, const char* value);
    bool Write(const char* item, int value);

    // Where the log reads the time from; null (the default) is the system clock. The clock must
    // outlive the log.
    void SetClock(const IClock* clock) { m_clock = clock; }

private:
    static constexpr uint32_t kGuardWait_ms = 10000;

    bool Claim();
    void Release();
    void OpenWeekFile();

    bool m_initialised = false;
    std::timed_mutex m_threads;  // the flock does not separate threads sharing one descriptor
    int m_lockFd = -1;
    int m_fileFd = -1;
    int m_dayOfYear = -1;
    int m_year = -1;
    int m_hour = -1;
    int m_minute = -1;
    std::string m_fileName;
    std::string m_rootFolder;
    std::string m_name;
    std::string m_timestampPrefix;
    const IClock* m_clock = nullptr;
};

}  // namespace btl
