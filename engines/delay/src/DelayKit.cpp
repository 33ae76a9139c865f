#include "DelayKit/DelayKit.h"

#include <ctime>
#include <limits>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "DelayDataFile.h"

namespace nvl::delayengine {

CDelayKit::CDelayKit()
    : m_clock(&btl::SystemClock()),
      m_random(static_cast<std::minstd_rand::result_type>(std::time(nullptr))) {}

CDelayKit::~CDelayKit() = default;

void CDelayKit::SetClock(const btl::IClock* clock) {
    m_clock = &btl::ClockOrSystem(clock);
}

void CDelayKit::SetDelayPeriod(uint64_t seconds) {
    m_delayPeriod_s = seconds;
    if (seconds == 0) m_forceSend = true;
}

void CDelayKit::GetNewFileName(std::string& out) {
    const uint64_t now = GetUtcFileTime(*m_clock);
    const uint64_t sinceEpoch_ms = now / 10'000 - kFileTimeEpochOffsetSeconds * 1000;
    std::uniform_int_distribution<int> draw(1, 1000);
    btl::FormatString(out, "%s/%s%lld%03d%03d.%s", m_folder.c_str(), m_prefix.c_str(),
                      static_cast<long long>(sinceEpoch_ms / 1000),
                      static_cast<int>(sinceEpoch_ms % 1000), draw(m_random), kFileExtension);
}

bool CDelayKit::DelayData(const unsigned char* data, uint64_t size) {
    if (!m_files.empty()) {
        CDelayDataFile& last = *m_files.back();
        if (last.IsActive() && last.HasView()) {
            if (last.Fits(size)) return last.Append(data, size);
            // An empty file refuses it, so would every new one: do not start another.
            if (last.GetUsedSize() == CDelayDataFile::kHeaderSize) {
                LogTooBig(size);
                return false;
            }
        }
        if (last.HasView()) last.CloseForAppend();
        // A closed file is deleted by the tick that releases its last item. When nothing is
        // pending in it any more, no tick ever will: delete it now.
        if (last.GetPendingCount() == 0) {
            GiveUp(m_files.size() - 1);
            Cleanup();
        }
    }
    std::string path;
    GetNewFileName(path);
    auto file = std::make_unique<CDelayDataFile>(*m_clock);
    if (!file->Create(path)) {
        btl::LogErr("Error creating delay data persisted file [%s]", path.c_str());
        return false;
    }
    m_files.push_back(std::move(file));
    CDelayDataFile& fresh = *m_files.back();
    if (!fresh.HasView() || !fresh.Fits(size)) {
        LogTooBig(size);
        return false;
    }
    return fresh.Append(data, size);
}

void CDelayKit::LogTooBig(uint64_t size) {
    btl::LogErr("Delay data is too big to persist [%zu]", static_cast<size_t>(size));
}

void CDelayKit::TimerTick() {
    // Without a callback released items would be lost: keep them until there is one.
    if (m_callback == nullptr) return;
    const uint64_t now = GetUtcFileTime(*m_clock);
    uint64_t cutOff = now;
    if (m_delayPeriod_s == 0) {
        if (!m_forceSend) return;
        m_forceSend = false;
    } else {
        const uint64_t maxPeriod = std::numeric_limits<uint64_t>::max() / kFileTimeUnitsPerSecond;
        const uint64_t delay = m_delayPeriod_s > maxPeriod
                                   ? std::numeric_limits<uint64_t>::max()
                                   : m_delayPeriod_s * kFileTimeUnitsPerSecond;
        if (delay > now) return;
        cutOff = now - delay;
    }
    // By index: the callback may delay new blocks, which can add a file at the end.
    for (size_t i = 0; i < m_files.size();) {
        CDelayDataFile& file = *m_files[i];
        const bool released = file.ReleaseDueItems(m_callback, cutOff);
        if (released && !file.IsActive() && file.GetPendingCount() == 0) {
            GiveUp(i);
            continue;
        }
        ++i;
    }
    if (!m_givenUp.empty()) Cleanup();
}

void CDelayKit::GiveUp(size_t index) {
    m_filesToDelete.push_back(m_files[index]->GetPath());
    m_givenUp.push_back(std::move(m_files[index]));
    m_files.erase(m_files.begin() + static_cast<ptrdiff_t>(index));
}

void CDelayKit::DumpPendingItems(IDelayDataDump* dump) const {
    if (dump == nullptr) return;
    for (const auto& file : m_files) {
        for (const CDelayDataItem& item : file->GetPendingItems()) {
            dump->DumpItem(item.GetInsertTime(), item);
        }
    }
}

uint64_t CDelayKit::GetPendingCount() const {
    uint64_t count = 0;
    for (const auto& file : m_files) count += file->GetPendingCount();
    return count;
}

}  // namespace nvl::delayengine
