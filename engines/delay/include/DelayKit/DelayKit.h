#pragma once

// nvl::delayengine::CDelayKit: holds opaque blocks back for a delay period and hands them back
// in the order they were delayed once the period has run out. Blocks live in delay files
// (memory-mapped, 10,485,760 bytes each) in a persistence folder, so that a restart of the
// process loses nothing: the next engine with the same folder and prefix restores them.
//
// One thread owns an engine (the handler's event loop); the callback and the dump are called
// synchronously on it. No operation blocks for longer than a file operation. Delaying writes
// straight into the mapped view and never flushes; views are flushed when a file is closed.
//
// Calling order: construct, Initialise once, then SetDelayPeriod, DelayData, TimerTick,
// SetForceSend and DumpPendingItems in any order, then destroy. Destroying an engine closes
// its files and leaves them on disk.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DelayKit/DelayDataItem.h"
#include "DelayKit/DelayTime.h"

namespace nvl::delayengine {

class CDelayDataFile;

// Receives the items whose delay has run out.
class IDelayKitCallback {
public:
    // Called from TimerTick with the due items of one delay file, in the order they were
    // delayed. The items and the bytes they point to are valid only during the call. Each
    // item has been marked released in its file before the call, so it is never handed out
    // again, not even after a restart.
    virtual void OnDelayExpired(const std::vector<CDelayDataItem*>& items) = 0;

protected:
    ~IDelayKitCallback() = default;
};

// Visits the pending items (DumpPendingItems).
class IDelayDataDump {
public:
    virtual void DumpItem(const FILETIME& insertTime, const CDelayDataItem& item) = 0;
    virtual ~IDelayDataDump() = default;
};

class CDelayKit {
public:
    // The extension of delay files.
    static constexpr const char* kFileExtension = "nvldelay";

    CDelayKit();
    virtual ~CDelayKit();
    CDelayKit(const CDelayKit&) = delete;
    CDelayKit& operator=(const CDelayKit&) = delete;

    // Sets folder, prefix and callback (not owned; it must outlive the engine), creates the
    // folder with its parents and restores the files an earlier run left there. False when
    // the folder cannot be created (a fatal log entry) or the prefix holds a path separator.
    // A restore takes every file of the folder named "<prefix><digits>.nvldelay" (the prefix
    // compared byte for byte): engines sharing a folder need prefixes of which none is another
    // followed by digits only (ending each with a separator such as '_' ensures it).
    bool Initialise(const std::string& folder, const std::string& prefix,
                    IDelayKitCallback* callback);

    // Stores one block, stamped now. False, with an error entry, when no delay file could be
    // created or the block is larger than an empty delay file holds (10,485,669 bytes); the
    // block is then not kept and the caller keeps it.
    bool DelayData(const unsigned char* data, uint64_t size);

    // Hands every item whose insert time plus the delay period has been reached to the
    // callback, file by file, and deletes the files that have nothing left to release. With
    // a period of 0 only a set force-send flag releases (everything, once). The callback may
    // call DelayData, not TimerTick. Nothing is released while there is no callback.
    void TimerTick();

    // Seconds; 0 switches delaying off and also sets force send.
    void SetDelayPeriod(uint64_t seconds);
    uint64_t GetDelayPeriod() const { return m_delayPeriod_s; }
    void SetForceSend(bool force) { m_forceSend = force; }
    bool WillForceSend() const { return m_forceSend; }

    // Calls DumpItem for every pending item: files oldest first, items in delay order.
    void DumpPendingItems(IDelayDataDump* dump) const;

    // True when `folder` exists and holds a file named "<prefix><digits>.nvldelay".
    static bool PersistedDelayDataPossible(const std::string& folder, const std::string& prefix);

    // The clock read for insert times, release cut-offs and file names (not owned; null: the
    // system clock). Set it before Initialise.
    void SetClock(const btl::IClock* clock);

    // For status and tests: the absolute folder (no trailing '/'), the prefix, and the files
    // oldest first.
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetPrefix() const { return m_prefix; }
    size_t GetFileCount() const { return m_files.size(); }
    const CDelayDataFile& GetFile(size_t index) const { return *m_files[index]; }
    uint64_t GetPendingCount() const;

private:
    void Cleanup();
    void GetNewFileName(std::string& out);
    void RestoreFiles();
    void CloseAllButNewestActive();
    void GiveUp(size_t index);
    static void LogTooBig(uint64_t size);

    std::string m_folder;
    std::string m_prefix;
    uint64_t m_delayPeriod_s = 0;
    IDelayKitCallback* m_callback = nullptr;
    std::vector<std::unique_ptr<CDelayDataFile>> m_files;
    std::vector<std::string> m_filesToDelete;
    // Files given up at this tick, kept open until their names are deleted.
    std::vector<std::unique_ptr<CDelayDataFile>> m_givenUp;
    bool m_forceSend = false;
    const btl::IClock* m_clock;
    std::minstd_rand m_random;
};

}  // namespace nvl::delayengine
