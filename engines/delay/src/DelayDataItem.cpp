#include "DelayKit/DelayDataItem.h"

#include <cstring>

#include "Brantel/BTLChecksum.h"
#include "Brantel/BTLMemoryMappedFile.h"
#include "DelayBytes.h"

namespace nvl::delayengine {

namespace {

constexpr uint64_t kInsertTimeAt = 0;
constexpr uint64_t kExpiredAt = 8;
constexpr uint64_t kSizeAt = 16;
constexpr uint64_t kDataAt = 24;
constexpr uint64_t kCheckSize = 4;

}  // namespace

const unsigned char* CDelayDataItem::GetData() const {
    return m_record != nullptr ? m_record + kDataAt : nullptr;
}

uint64_t CDelayDataItem::GetDataSize() const {
    return m_record != nullptr ? bytes::LoadU64(m_record + kSizeAt) : 0;
}

FILETIME CDelayDataItem::GetInsertTime() const {
    return UInt64ToFileTime(m_record != nullptr ? bytes::LoadU64(m_record + kInsertTimeAt) : 0);
}

bool CDelayDataItem::IsExpired() const {
    return m_record == nullptr || m_record[kExpiredAt] != 0;
}

uint64_t CDelayDataItem::GetDelayItemSize() const {
    return m_record != nullptr ? GetDelayItemSize(GetDataSize()) : 0;
}

void CDelayDataItem::SetExpired(bool expired) {
    if (m_record != nullptr) m_record[kExpiredAt] = expired ? 1 : 0;
}

bool CDelayDataItem::Read(btl::BTLMemoryMappedFile& file, uint64_t offset) {
    if (m_record != nullptr) return false;
    const uint64_t fileSize = file.GetSizeOfFile();
    if (file.NeedResize(offset, kDataAt + 8)) return false;
    unsigned char* base = file.GetPointer<unsigned char>(0);
    if (base == nullptr) return false;
    unsigned char* record = base + offset;
    const uint64_t size = bytes::LoadU64(record + kSizeAt);
    // The block and its check value must lie inside the file; compared so that a huge
    // length read from a damaged record cannot wrap around.
    const uint64_t room = fileSize - offset - kDataAt;
    if (room < kCheckSize || size > room - kCheckSize) return false;
    uint32_t check = 0;
    btl::Checksum(record + kDataAt, size, &check);
    if (check != bytes::LoadU32(record + kDataAt + size)) return false;
    m_record = record;
    return true;
}

bool CDelayDataItem::Write(btl::BTLMemoryMappedFile& file, uint64_t offset,
                           const unsigned char* data, uint64_t size, uint64_t insertTime) {
    if (m_record != nullptr) return false;
    const uint64_t fileSize = file.GetSizeOfFile();
    if (offset > fileSize || size > fileSize - offset ||
        fileSize - offset - size < kRequiredOverhead) {
        return false;
    }
    unsigned char* base = file.GetPointer<unsigned char>(0);
    if (base == nullptr) return false;
    unsigned char* record = base + offset;
    bytes::StoreU64(record + kInsertTimeAt, insertTime);
    std::memset(record + kExpiredAt, 0, kSizeAt - kExpiredAt);
    bytes::StoreU64(record + kSizeAt, size);
    if (size != 0) std::memcpy(record + kDataAt, data, size);
    uint32_t check = 0;
    btl::Checksum(record + kDataAt, size, &check);
    bytes::StoreU32(record + kDataAt + size, check);
    m_record = record;
    return true;
}

}  // namespace nvl::delayengine
