#include "DelayDataCache.h"

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/PersistFileFormat.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <unordered_set>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"
#include "XmlStreamWriter.h"

namespace nvlhand::impl::dxp {

namespace {

using nvl::delayengine::CDelayDataItem;
using nvl::delayengine::FILETIME;

// "hh:mm:ss.mmm dd/mm/yyyy" of a FILETIME, in UTC as stored.
std::string InsertTimeText(const FILETIME& insertTime) {
    const std::uint64_t units = nvl::delayengine::FileTimeToUInt64(insertTime);
    const std::uint64_t ms = units / 10'000;
    const std::time_t seconds = static_cast<std::time_t>(
        static_cast<std::int64_t>(ms / 1000) -
        static_cast<std::int64_t>(nvl::delayengine::kFileTimeEpochOffsetSeconds));
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d %02d/%02d/%02d", utc.tm_hour, utc.tm_min,
                  utc.tm_sec, static_cast<int>(ms % 1000), utc.tm_mday, utc.tm_mon + 1,
                  utc.tm_year + 1900);
    return text;
}

// Lists each held record once, with the first item the engine reports for it.
class CDelayDataDumper : public nvl::delayengine::IDelayDataDump {
public:
    explicit CDelayDataDumper(CXmlStreamWriter& writer) : m_writer(writer) {}
    CDelayDataDumper(const CDelayDataDumper&) = delete;
    CDelayDataDumper& operator=(const CDelayDataDumper&) = delete;

    void DumpItem(const FILETIME& insertTime, const CDelayDataItem& item) override {
        try {
            CRecordUpdateApplicator::ReadRecordName(
                item.GetData(), static_cast<std::size_t>(item.GetDataSize()), m_name);
        } catch (const std::exception&) {
            return;  // an unreadable item names no record
        }
        if (!m_written.insert(m_name).second) return;
        m_writer.BeginElement("Record",
                              {{"name", m_name}, {"insertTime", InsertTimeText(insertTime)}}, true);
    }

private:
    CXmlStreamWriter& m_writer;
    std::string m_name;
    std::unordered_set<std::string> m_written;
};

std::string DelayFolder(const CCacheHandlerStatus& handlerCache) {
    const std::string& handlerName = handlerCache.GetHandler().GetName();
    std::string folder = handlerCache.GetDelayFolderRoot();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + nvlhand::ihpersist::format::SafeName(handlerName) + "/DelayCache";
}

// The record set's name, kept inside the folder, and a separator: the engine takes the files
// named "<prefix><digits>.nvldelay", so no record set's files can pass for another's.
std::string FilePrefix(const std::string& recordSetName) {
    return nvlhand::ihpersist::format::SafeName(recordSetName) + "_";
}

}  // namespace

CDelayDataCache::CDelayDataCache(CCacheRecordSetStatus& recordSetCache)
    : m_recordSetCache(recordSetCache),
      m_folder(DelayFolder(recordSetCache.GetHandlerCache())),
      m_prefix(FilePrefix(recordSetCache.GetRecordSet().GetName())) {
    if (nvl::delayengine::CDelayKit::PersistedDelayDataPossible(m_folder, m_prefix)) MakeEngine();
}

CDelayDataCache::~CDelayDataCache() = default;

void CDelayDataCache::MakeEngine() {
    if (m_engine) return;
    m_engine = std::make_unique<nvl::delayengine::CDelayKit>();
    m_engine->SetClock(this);
    // The engine logs its own failures; without a folder it refuses every update, which then
    // waits here.
    m_engine->Initialise(m_folder, m_prefix, this);
}

std::uint32_t CDelayDataCache::GetTickCount() const {
    return m_recordSetCache.GetHandlerCache().GetClock().GetTickCount();
}

std::int64_t CDelayDataCache::GetUtcTime_ns() const {
    return m_recordSetCache.GetHandlerCache().GetClock().GetUtcTime_ns();
}

void CDelayDataCache::SetDelayPeriod(std::uint32_t seconds) {
    MakeEngine();
    m_engine->SetDelayPeriod(seconds);
    m_periodApplied = true;
}

void CDelayDataCache::Tick() {
    // Restored items wait for the record set's own delay: never released early.
    if (!m_engine || !m_periodApplied) return;
    if (!m_waiting.empty()) StoreWaiting();
    m_engine->TimerTick();
}

bool CDelayDataCache::DelayRecord(nvldata::CRecord& record, const btl::BTLBitVec& fields) {
    // A newer update of a record whose earlier one waits joins it, so that they stay in order.
    for (WaitingUpdate& waiting : m_waiting) {
        if (waiting.record != record.GetName()) continue;
        if (waiting.fields.Size() < fields.Size()) waiting.fields.Resize(fields.Size(), 0);
        waiting.fields.Or(fields);
        return false;
    }
    if (Store(record, fields)) return true;
    Wait(record, fields);
    return false;
}

bool CDelayDataCache::Store(nvldata::CRecord& record, const btl::BTLBitVec& fields) {
    MakeEngine();
    m_buffer.Write(record, fields,
                   m_recordSetCache.GetHandlerCache().GetTransport().GetInputLayer());
    return m_engine->DelayData(m_buffer.GetData(), m_buffer.GetSize());
}

void CDelayDataCache::Wait(const nvldata::CRecord& record, const btl::BTLBitVec& fields) {
    if (m_storeFailureLog.MayLog())
        btl::LogErr(
            "Failed to delay an update of record [%s] in record set [%s]: its fields wait "
            "and are tried again at the next tick",
            record.GetName().c_str(), m_recordSetCache.GetRecordSet().GetName().c_str());
    m_waiting.push_back(WaitingUpdate{record.GetName(), fields});
}

void CDelayDataCache::StoreWaiting() {
    nvldata::CRecordSet& recordSet = m_recordSetCache.GetRecordSet();
    std::size_t done = 0;
    for (; done < m_waiting.size(); ++done) {
        WaitingUpdate& waiting = m_waiting[done];
        nvldata::CRecord* record = recordSet.Records().FindByName(waiting.record);
        if (!record) continue;  // removed meanwhile: nothing left to send
        if (!Store(*record, waiting.fields)) {
            if (m_storeFailureLog.MayLog())
                btl::LogErr(
                    "Failed again to delay an update of record [%s] in record set [%s]: "
                    "%zu updates wait for the next tick",
                    waiting.record.c_str(), recordSet.GetName().c_str(), m_waiting.size() - done);
            break;
        }
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(done));
}

void CDelayDataCache::OnDelayExpired(const std::vector<CDelayDataItem*>& items) {
    if (items.empty()) return;
    CDataTransport& transport = m_recordSetCache.GetHandlerCache().GetTransport();
    nvldata::CRecordSet& recordSet = m_recordSetCache.GetRecordSet();
    nvldata::CScopedDataXact scope(transport.GetData(), nvldata::CDataXactInfo::type_Unknown, true);
    for (const CDelayDataItem* item : items) {
        try {
            CCacheRecordStatus* cache =
                m_applicator.Apply(transport, recordSet, item->GetData(),
                                   static_cast<std::size_t>(item->GetDataSize()));
            if (cache)
                m_recordSetCache.OnDelayedRecordReleased(*cache, m_applicator.GetAppliedFields());
        } catch (const std::exception& e) {
            if (m_decodeFailureLog.MayLog())
                btl::LogErr(
                    "Skipped a delayed update of record set [%s] that could not be "
                    "applied - %s",
                    recordSet.GetName().c_str(), e.what());
        }
    }
}

void CDelayDataCache::WriteStatusReport(CXmlStreamWriter& writer) const {
    char period[16] = "0";
    if (m_engine)
        std::snprintf(period, sizeof period, "%u",
                      static_cast<unsigned>(m_engine->GetDelayPeriod()));
    writer.BeginElement("QueueDelay",
                        {{"Initialised", m_engine ? "Yes" : "No"}, {"DelayPeriod", period}}, false);
    if (m_engine) {
        CDelayDataDumper dumper(writer);
        m_engine->DumpPendingItems(&dumper);
    }
    writer.EndElement();
}

}  // namespace nvlhand::impl::dxp
