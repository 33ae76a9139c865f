#pragma once

// Zips old statistics files: once a local day (first about two minutes after start) every
// "*.txt" file of the statistics folder older than 8 days becomes "<base>.zip" beside it,
// holding the one entry "<base>.arc", and the ".txt" file is deleted once its zip is written.
// The zipping runs on a thread of its own.
//
// Threads: CSysMgrStatsArchiver and CStatArchiver's timer step on the task's pool thread; the
// worker, the observer calls and the completion on the worker's thread. Only the busy and
// stop flags are shared.

#include <Brantel/BTLArchive.h>
#include <Brantel/BTLClock.h>
#include <ServerFramework/TaskAdapter.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class CStatsArchiveWorker : public btl::CArchiveSupport {
public:
    // `pattern` is "<statistics folder>/*.txt"; the files' age is measured by `clock`
    // (borrowed; read on the worker's thread).
    CStatsArchiveWorker(bool async, const std::string& pattern, btl::IArchiveObserver* observer,
                        const btl::IClock& clock);

    // True when the file's last write is more than 8 days before now.
    bool MatchFile(btl::BTLFindData& entry) override;

protected:
    bool DoArchiving() override;

private:
    // One file; false ends the run.
    bool ArchiveOne(const std::string& folder, const std::string& name);

    const btl::IClock& m_clock;
};

class CStatArchiver : public btl::IArchiveObserver {
public:
    static constexpr uint32_t c_startSteps = 120;

    // `statsFolder` ends with '/'. The day's run follows the local date of `clock`, which
    // also measures the files' age (borrowed; it must outlive the archiver).
    explicit CStatArchiver(std::string statsFolder, const btl::IClock& clock = btl::SystemClock());
    ~CStatArchiver();
    CStatArchiver(const CStatArchiver&) = delete;
    CStatArchiver& operator=(const CStatArchiver&) = delete;

    // The one-second step: starts the day's run once due.
    void OnTimer();
    bool IsBusy() const { return m_busy.load(); }
    void RequestStop() { m_stopRequested.store(true); }

    int OnBeforeArchiveFile(const std::string& sourcePath, const std::string& name) override;
    int OnFileArchived(const std::string& sourcePath, const std::string& name) override;
    void OnArchivingComplete(bool success, int filesArchived, const std::string& archivePath,
                             const std::string& filePath) override;

private:
    std::string m_statsFolder;
    const btl::IClock& m_clock;
    uint32_t m_steps = 0;
    int16_t m_lastRunDay = 0;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopRequested{false};
    CStatsArchiveWorker* m_worker = nullptr;  // owned while a run goes; deleted at its end
};

class CSysMgrStatsArchiver : public ITaskAdapterImpl {
public:
    CSysMgrStatsArchiver() = default;
    ~CSysMgrStatsArchiver();

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override;

private:
    CTaskAdapter* m_adapter = nullptr;
    std::unique_ptr<CStatArchiver> m_archiver;
};
