#include "DelayDataFile.h"

#include <unistd.h>

#include <cstring>

#include "Brantel/BTLChecksum.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMemoryMappedFile.h"
#include "DelayBytes.h"
#include "DelayKit/DelayKit.h"

namespace nvl::delayengine {

namespace {

constexpr uint64_t kSignatureSize = 16;
constexpr uint64_t kVersionAt = 16;
constexpr uint64_t kCreationTimeAt = 24;
constexpr uint64_t kActiveAt = 32;
constexpr uint64_t kUsedSizeAt = 40;
constexpr uint64_t kCheckAt = 52;

uint32_t HeaderCheck(const unsigned char* header) {
    uint32_t check = 0;
    btl::Checksum(header, kCheckAt, &check);
    return check;
}

}  // namespace

CDelayDataFile::CDelayDataFile(const btl::IClock& clock) : m_clock(clock) {}

CDelayDataFile::~CDelayDataFile() = default;

bool CDelayDataFile::IsActive() const {
    return m_header != nullptr && m_header[kActiveAt] != 0;
}

uint64_t CDelayDataFile::GetUsedSize() const {
    return m_header != nullptr ? bytes::LoadU64(m_header + kUsedSizeAt) : 0;
}

uint64_t CDelayDataFile::GetCreationTime() const {
    return m_header != nullptr ? bytes::LoadU64(m_header + kCreationTimeAt) : 0;
}

bool CDelayDataFile::Fits(uint64_t size) const {
    if (m_header == nullptr) return false;
    const uint64_t fileSize = m_mapped->GetSizeOfFile();
    const uint64_t used = GetUsedSize();
    return used <= fileSize && size <= fileSize - used &&
           fileSize - used - size >= CDelayDataItem::kRequiredOverhead;
}

void CDelayDataFile::SetUsedSize(uint64_t used) {
    // Used size (40..47), the zero bytes (48..51) and the check value (52..55) go into the
    // file in one 16-byte store: a process killed at any instruction leaves either the old
    // header or the new one, never a used size with a stale check value (which would make
    // the whole file count as damaged at the next start).
    unsigned char header[kHeaderSize];
    std::memcpy(header, m_header, kHeaderSize);
    bytes::StoreU64(header + kUsedSizeAt, used);
    std::memset(header + kUsedSizeAt + 8, 0, kCheckAt - kUsedSizeAt - 8);
    bytes::StoreU32(header + kCheckAt, HeaderCheck(header));
    bytes::Store16(m_header + kUsedSizeAt, header + kUsedSizeAt);
}

void CDelayDataFile::WriteHeaderCheck() {
    bytes::StoreU32(m_header + kCheckAt, HeaderCheck(m_header));
}

void CDelayDataFile::Reset() {
    m_pending.clear();
    m_header = nullptr;
    m_mapped.reset();
}

bool CDelayDataFile::Create(const std::string& path) {
    if (m_header != nullptr) {
        btl::LogErr("LOGIC ERROR: attempt to re-create delay data file [%s]", path.c_str());
        return false;
    }
    m_path = path;
    const btl::HANDLE handle = btl::BTLMemoryMappedFile::CreateNewFileForWrite(path.c_str());
    if (handle == btl::kInvalidHandle) {
        btl::LogErr("Could not create delayed data file [%s]", path.c_str());
        return false;
    }
    try {
        m_mapped = std::make_unique<btl::BTLMemoryMappedFile>(handle, true, path, kFileSize);
        m_header = m_mapped->GetPointer<unsigned char>(0);
    } catch (const btl::BTLException& e) {
        // Typically a full disk: the space is allocated up front, so the failure shows here
        // rather than as a fault on a later write through the view. The half-made file holds
        // nothing and would only be refused at the next restore.
        btl::LogErr("Could not create delayed data file [%s] - %s", path.c_str(), e.what());
        Reset();
        ::unlink(path.c_str());
        return false;
    }
    if (m_header == nullptr || m_mapped->GetSizeOfFile() < kHeaderSize) {
        btl::LogErr("Could not create delayed data file [%s]", path.c_str());
        Reset();
        ::unlink(path.c_str());
        return false;
    }
    std::memcpy(m_header, kSignature, kSignatureSize);
    bytes::StoreU64(m_header + kVersionAt, kVersion);
    bytes::StoreU64(m_header + kCreationTimeAt, GetUtcFileTime(m_clock));
    m_header[kActiveAt] = 1;
    std::memset(m_header + kActiveAt + 1, 0, kUsedSizeAt - kActiveAt - 1);
    bytes::StoreU64(m_header + kUsedSizeAt, kHeaderSize);
    std::memset(m_header + kUsedSizeAt + 8, 0, kCheckAt - kUsedSizeAt - 8);
    WriteHeaderCheck();
    return true;
}

EDelayFileOpenResult CDelayDataFile::Open(const std::string& path) {
    if (m_header != nullptr) {
        btl::LogErr("LOGIC ERROR: attempt to re-open delay data file [%s]", path.c_str());
        return OpenFailed;
    }
    m_path = path;
    const btl::HANDLE handle = btl::BTLMemoryMappedFile::OpenFileForWrite(path.c_str());
    if (handle == btl::kInvalidHandle) {
        btl::LogErr("Could not open delayed data file [%s]", path.c_str());
        return OpenFailed;
    }
    try {
        m_mapped = std::make_unique<btl::BTLMemoryMappedFile>(handle, true, path);
    } catch (const btl::BTLException& e) {
        btl::LogErr("Could not open delayed data file [%s] - %s", path.c_str(), e.what());
        return OpenFailed;
    }
    const uint64_t fileSize = m_mapped->GetSizeOfFile();
    unsigned char* header = m_mapped->GetPointer<unsigned char>(0);
    if (header == nullptr || fileSize < kHeaderSize) {
        btl::LogErr("The delay data file [%s] has an unrecognised header - it will not be used",
                    path.c_str());
        Reset();
        return OpenRejected;
    }
    if (std::memcmp(header, kSignature, kSignatureSize) != 0) {
        btl::LogErr("The delay data file [%s] has an unrecognised type - it will not be used",
                    path.c_str());
        Reset();
        return OpenRejected;
    }
    if (bytes::LoadU64(header + kVersionAt) != kVersion) {
        btl::LogErr("The delay data file [%s] has an invalid version type - it will not be used",
                    path.c_str());
        Reset();
        return OpenRejected;
    }
    if (HeaderCheck(header) != bytes::LoadU32(header + kCheckAt)) {
        btl::LogErr("The delay data file [%s] failed checksum check - it will not be used",
                    path.c_str());
        Reset();
        return OpenDamaged;
    }
    // A used size outside the file would make the next append write over the header or past
    // the end; such a file is as damaged as one with a bad item.
    const uint64_t used = bytes::LoadU64(header + kUsedSizeAt);
    bool intact = used >= kHeaderSize && used <= fileSize;
    for (uint64_t offset = kHeaderSize; intact && offset < used;) {
        CDelayDataItem item;
        if (!item.Read(*m_mapped, offset)) {
            intact = false;
            break;
        }
        if (!item.IsExpired()) m_pending.push_back(item);
        offset += item.GetDelayItemSize();
    }
    if (!intact) {
        btl::LogErr(
            "The delay data file [%s] encountered a corrupt item when decoding data - it will "
            "not be used.",
            path.c_str());
        Reset();
        return OpenDamaged;
    }
    m_header = header;
    return OpenOk;
}

bool CDelayDataFile::Append(const unsigned char* data, uint64_t size) {
    if (m_header == nullptr || !Fits(size)) return false;
    const uint64_t used = GetUsedSize();
    CDelayDataItem item;
    if (!item.Write(*m_mapped, used, data, size, GetUtcFileTime(m_clock))) return false;
    m_pending.push_back(item);
    SetUsedSize(used + CDelayDataItem::GetDelayItemSize(size));
    return true;
}

bool CDelayDataFile::ReleaseDueItems(IDelayKitCallback* callback, uint64_t cutOff) {
    m_batch.clear();
    for (CDelayDataItem& item : m_pending) {
        if (FileTimeToUInt64(item.GetInsertTime()) > cutOff) break;
        item.SetExpired(true);
        m_batch.push_back(&item);
    }
    if (m_batch.empty()) return false;
    const size_t released = m_batch.size();
    // The items are marked released in the file already; they leave the pending list even
    // when the callback throws, so that none is handed out twice.
    struct DropReleased {
        std::deque<CDelayDataItem>& pending;
        std::vector<CDelayDataItem*>& batch;
        size_t count;
        ~DropReleased() {
            batch.clear();
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(count));
        }
    } drop{m_pending, m_batch, released};
    if (callback != nullptr) callback->OnDelayExpired(m_batch);
    return true;
}

void CDelayDataFile::CloseForAppend() {
    if (m_header == nullptr) return;
    m_header[kActiveAt] = 0;
    WriteHeaderCheck();
}

void CDelayDataFile::Discard() {
    if (m_header != nullptr) m_mapped->DiscardAndClose();
    Reset();
}

}  // namespace nvl::delayengine
