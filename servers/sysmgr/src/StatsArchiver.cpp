#include "StatsArchiver.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPath.h>
#include <PlexaroConst/NvlConst.h>

#include <ctime>
#include <filesystem>
#include <utility>

namespace {

constexpr std::time_t c_archiveAge_s = 8 * 24 * 3600;

int LocalDayOf(const btl::IClock& clock) {
    const std::time_t now = clock.GetTime();
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

}  // namespace

CStatsArchiveWorker::CStatsArchiveWorker(bool async, const std::string& pattern,
                                         btl::IArchiveObserver* observer,
                                         const btl::IClock& clock)
    : btl::CArchiveSupport(async, {pattern}, observer), m_clock(clock) {}

bool CStatsArchiveWorker::MatchFile(btl::BTLFindData& entry) {
    return entry.lastWriteTime_s + c_archiveAge_s < m_clock.GetTime();
}

bool CStatsArchiveWorker::ArchiveOne(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string extension = ".txt";
    if (name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const std::string base = name.substr(0, name.size() - extension.size());
    const std::string textPath = folder + "/" + name;
    const std::string arcPath = folder + "/" + base + ".arc";
    const std::string zipPath = folder + "/" + base + ".zip";
    std::error_code error;
    fs::copy_file(textPath, arcPath, fs::copy_options::overwrite_existing, error);
    if (error) return false;
    if (!OpenArchive(zipPath)) {
        fs::remove(arcPath, error);
        return false;
    }
    std::string source = arcPath;
    std::string entry = base + ".arc";
    const uint32_t before = GetFilesArchived();
    const bool goOn = ArchiveFile(source, entry);
    const bool added = GetFilesArchived() > before;
    const bool closed = Close();
    if (added && closed) {
        btl::LogDbg("Archiving of file [%s] succeeded.", arcPath.c_str());
        fs::remove(arcPath, error);
        fs::remove(textPath, error);
        // A stop asked for during this file ends the run before the next one.
        return goOn;
    }
    btl::LogDbg("Archiving of file [%s] failed or was interrupted.", arcPath.c_str());
    fs::remove(arcPath, error);
    // An unfinished zip holds nothing readable; the ".txt" file stays for the next run.
    fs::remove(zipPath, error);
    return false;
}

bool CStatsArchiveWorker::DoArchiving() {
    for (auto it = GetPathListStartIt(); it != GetPathListEndIt(); ++it) {
        std::string pattern = *it;
        for (char& c : pattern) {
            if (c == '\\') c = '/';
        }
        const size_t slash = pattern.rfind('/');
        if (slash == std::string::npos) return false;
        const std::string folder = pattern.substr(0, slash);
        btl::BTLFindFile search(pattern);
        std::string name;
        while (search.Find(name)) {
            const std::string path = folder + "/" + name;
            std::error_code error;
            const auto status = std::filesystem::status(path, error);
            if (error || std::filesystem::is_directory(status)) continue;
            const auto written = std::filesystem::last_write_time(path, error);
            if (error) continue;
            btl::BTLFindData entry;
            entry.name = name;
            entry.lastWriteTime_s = std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::file_clock::to_sys(written).time_since_epoch())
                                        .count();
            if (!MatchFile(entry)) continue;
            if (!ArchiveOne(folder, name)) break;
        }
    }
    return true;
}

CStatArchiver::CStatArchiver(std::string statsFolder, const btl::IClock& clock)
    : m_statsFolder(std::move(statsFolder)), m_clock(clock) {}

CStatArchiver::~CStatArchiver() {
    // The run's thread owns nothing of this object once it has reported its end; a run still
    // going at this point belongs to a process that is leaving.
    if (!m_busy.load()) delete m_worker;
}

void CStatArchiver::OnTimer() {
    if (m_steps < c_startSteps) {
        ++m_steps;
        return;
    }
    // A run still going (over a day change) is left alone; the new day's run waits for it.
    if (m_busy.load()) return;
    const int day = LocalDayOf(m_clock);
    if (day == m_lastRunDay) return;
    btl::LogDbg("Statistics archiving process started.");
    m_busy.store(true);
    m_lastRunDay = static_cast<int16_t>(day);
    m_worker = new CStatsArchiveWorker(true, m_statsFolder + "*.txt", this, m_clock);
    if (!m_worker->CreateArchive(m_statsFolder, "temp.tmp")) {
        btl::LogWarn("Unable to complete archiving of statistics files. [%u] files zipped.", 0u);
        delete m_worker;
        m_worker = nullptr;
        m_busy.store(false);
    }
}

int CStatArchiver::OnBeforeArchiveFile(const std::string&, const std::string&) {
    return m_stopRequested.load() ? btl::kArchiveStop : btl::kArchiveFileNow;
}

int CStatArchiver::OnFileArchived(const std::string&, const std::string&) {
    return m_stopRequested.load() ? btl::kArchiveStop : btl::kArchiveFileNow;
}

void CStatArchiver::OnArchivingComplete(bool success, int filesArchived, const std::string&,
                                        const std::string&) {
    if (success) {
        btl::LogInfo("Statistic file archiving complete. [%u] files zipped.",
                     static_cast<unsigned>(filesArchived));
    } else {
        btl::LogWarn("Unable to complete archiving of statistics files. [%u] files zipped.",
                     static_cast<unsigned>(filesArchived));
    }
    CStatsArchiveWorker* worker = m_worker;
    m_worker = nullptr;
    delete worker;
    m_busy.store(false);
}

CSysMgrStatsArchiver::~CSysMgrStatsArchiver() = default;

void CSysMgrStatsArchiver::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    std::string folder = nvlconst::GetFileLocationStats();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    m_archiver = std::make_unique<CStatArchiver>(folder);
}

void CSysMgrStatsArchiver::OnStop(uint32_t) {
    if (m_archiver && m_archiver->IsBusy()) {
        btl::LogInfo(
            "Statistics archiving task received stop notification whilst active. Stopping after "
            "current operation.");
        m_archiver->RequestStop();
        return;
    }
    m_archiver.reset();
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CSysMgrStatsArchiver::OnThreadExit() {
    if (m_archiver && !m_archiver->IsBusy()) m_archiver.reset();
    // A run still going keeps its archiver: its thread reports to it until it ends.
    if (m_archiver) (void)m_archiver.release();
    m_adapter = nullptr;
}

void CSysMgrStatsArchiver::OnTimer() {
    if (m_archiver) m_archiver->OnTimer();
}
