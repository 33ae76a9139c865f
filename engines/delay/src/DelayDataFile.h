#pragma once

// nvl::delayengine::CDelayDataFile: one delay file, mapped whole and writable, with the items
// not yet released. Used by its engine's thread only.
//
// Layout (little-endian): a 56-byte header, then item records back to back (DelayDataItem.h).
//   0 16 "TARVOLDNVL4DELAY"     16 8 version 1          24 8 creation time (FILETIME, UTC)
//  32  1 active flag            33 7 zero               40 8 used size (first free byte)
//  48  4 zero                   52 4 btl::Checksum over bytes 0..51
// A new file has 10,485,760 zero-filled bytes and never grows. The header check value is
// recomputed whenever the header changes; the expired flags of items are set in place and
// covered by no check value.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DelayKit/DelayDataItem.h"
#include "DelayKit/DelayTime.h"

namespace btl {
class BTLMemoryMappedFile;
}

namespace nvl::delayengine {

class IDelayKitCallback;

enum EDelayFileOpenResult : int32_t {
    OpenOk = 0,
    OpenFailed = 1,    // could not be opened or mapped: left alone
    OpenRejected = 2,  // not a delay file of this version: left alone
    OpenDamaged = 3,   // check value or an item is wrong: the engine deletes it
};

class CDelayDataFile {
public:
    static constexpr uint64_t kFileSize = 10'485'760;
    static constexpr uint64_t kHeaderSize = 56;
    static constexpr uint64_t kVersion = 1;
    static constexpr const char kSignature[17] = "TARVOLDNVL4DELAY";

    // `clock` stamps the header and the items; it must outlive the object.
    explicit CDelayDataFile(const btl::IClock& clock);
    virtual ~CDelayDataFile();
    CDelayDataFile(const CDelayDataFile&) = delete;
    CDelayDataFile& operator=(const CDelayDataFile&) = delete;

    // Creates a new file (failing when it exists) of kFileSize bytes with a fresh, active
    // header. False, with an error entry, on any failure; a file made before a failure to
    // allocate its space is removed again.
    bool Create(const std::string& path);
    // Opens an existing file, checks it and loads its pending items (error entry on refusal).
    // A rejected or failed file is not modified.
    EDelayFileOpenResult Open(const std::string& path);
    // Writes one item at the used size: false when there is no mapping or it does not fit.
    bool Append(const unsigned char* data, uint64_t size);
    // Marks the leading due items (insert time not later than `cutOff`) released, hands them
    // to the callback in one call, and drops them. True when at least one was released.
    bool ReleaseDueItems(IDelayKitCallback* callback, uint64_t cutOff);

    // Clears the active flag (the file takes no more items).
    void CloseForAppend();
    // For a file already deleted from disk: drops its pages without writing them back, so
    // that closing it does not flush megabytes that nobody will read, then closes it.
    void Discard();

    const std::string& GetPath() const { return m_path; }
    bool HasView() const { return m_header != nullptr; }
    bool IsActive() const;
    bool Fits(uint64_t size) const;
    uint64_t GetUsedSize() const;
    uint64_t GetCreationTime() const;
    size_t GetPendingCount() const { return m_pending.size(); }
    const std::deque<CDelayDataItem>& GetPendingItems() const { return m_pending; }

private:
    void WriteHeaderCheck();
    void SetUsedSize(uint64_t used);
    void Reset();

    std::string m_path;
    std::unique_ptr<btl::BTLMemoryMappedFile> m_mapped;
    // Pending items in the order they were written. A deque keeps the addresses of its items
    // while others are added at the back or taken from the front.
    std::deque<CDelayDataItem> m_pending;
    unsigned char* m_header = nullptr;
    const btl::IClock& m_clock;
    std::vector<CDelayDataItem*> m_batch;  // reused by ReleaseDueItems
};

}  // namespace nvl::delayengine
