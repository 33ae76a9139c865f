#include <HandlerFrame/ExpiringRecords.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>

#include <string>
#include <utility>
#include <vector>

namespace nvlhand {

namespace {

constexpr std::uint64_t kTicksBetweenSweeps = 60;

std::int64_t Seconds(std::uint64_t minutes) {
    return static_cast<std::int64_t>(minutes) * 60;
}

}  // namespace

CExpiringRecords::CExpiringRecords(nvldata::CRecordSet& recordSet, std::uint64_t layer,
                                   std::uint64_t expiryMinutes)
    : m_recordSet(&recordSet),
      m_expiryMinutes(expiryMinutes),
      m_layer(layer),
      m_slot(recordSet.GetData().RecordLocalDataRegistrar().Register()) {
    btl::LogInfo(
        "Records added to record set [%s] will be removed if they do not update for "
        "[%d] minutes.",
        recordSet.GetName().c_str(), static_cast<int>(expiryMinutes));
    recordSet.GetChangeNotifier().RegisterSchema(*this);
    m_schemaRegistered = true;
    const nvldata::CHandler& handler = recordSet.GetParent();
    for (nvldata::CRecord& record : recordSet.Records()) OnRecordAdd(handler, recordSet, record);
}

CExpiringRecords::CExpiringRecords(const CExpiringRecords& other)
    : m_recordSet(other.m_recordSet),
      m_expiryMinutes(other.m_expiryMinutes),
      m_layer(other.m_layer),
      m_tickCount(other.m_tickCount),
      m_slot(other.m_slot),
      m_clock(other.m_clock) {}

CExpiringRecords& CExpiringRecords::operator=(const CExpiringRecords& other) {
    if (this == &other) return *this;
    // The target stops listening: a copy is registered with no notifier.
    StopListening();
    m_recordSet = other.m_recordSet;
    m_expiryMinutes = other.m_expiryMinutes;
    m_layer = other.m_layer;
    m_tickCount = other.m_tickCount;
    m_slot = other.m_slot;
    m_clock = other.m_clock;
    return *this;
}

CExpiringRecords::~CExpiringRecords() {
    StopListening();
}

void CExpiringRecords::StopListening() {
    if (m_recordSet == nullptr) return;
    if (m_schemaRegistered) m_recordSet->GetChangeNotifier().DeregisterSchema(*this);
    if (m_valuesRegistered) m_recordSet->GetChangeNotifier().DeregisterValues(*this, m_layer);
    m_schemaRegistered = false;
    m_valuesRegistered = false;
}

std::int64_t CExpiringRecords::Now() const {
    return btl::ClockOrSystem(m_clock).GetUtcTime_s();
}

void CExpiringRecords::SetExpiryTime(std::uint64_t minutes) {
    btl::LogMsg("Record expiry period for record set [%s] changed from [%u] to [%u] minutes.",
                m_recordSet->GetName().c_str(), static_cast<unsigned>(m_expiryMinutes),
                static_cast<unsigned>(minutes));
    m_expiryMinutes = minutes;
    for (nvldata::CRecord& record : m_recordSet->Records()) Update(record, minutes);
}

void CExpiringRecords::OnTimerTick() {
    if (!m_valuesRegistered) return;
    if (++m_tickCount > kTicksBetweenSweeps) {
        m_tickCount = 0;
        RemoveExpiredRecords();
    }
}

void CExpiringRecords::OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                                   nvldata::CRecord& record) {
    if (!m_valuesRegistered) {
        recordSet.GetChangeNotifier().RegisterValues(*this, m_layer);
        m_valuesRegistered = true;
    }
    record.LocalData().Set(m_slot, new CExpireTime(Now() + Seconds(m_expiryMinutes)));
}

void CExpiringRecords::OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                                     const nvldata::CFieldDef&, const nvldata::CField&,
                                     std::uint64_t) {
    Update(record, m_expiryMinutes);
}

CExpiringRecords::CExpireTime* CExpiringRecords::GetExpireTimeLocalData(
    const nvldata::CRecord& record) const {
    return dynamic_cast<CExpireTime*>(record.LocalData().Get(m_slot));
}

void CExpiringRecords::Update(nvldata::CRecord& record, std::uint64_t minutes) {
    if (CExpireTime* expiry = GetExpireTimeLocalData(record))
        expiry->m_expireTime_s = Now() + Seconds(minutes);
}

bool CExpiringRecords::HasExpired(const nvldata::CRecord& record) const {
    const CExpireTime* expiry = GetExpireTimeLocalData(record);
    return expiry != nullptr && expiry->m_expireTime_s < Now();
}

void CExpiringRecords::RemoveExpiredRecords() {
    nvldata::CScopedDataXact xact(m_recordSet->GetData(), nvldata::CDataXactInfo::type_DataUpdate,
                                  true);
    // Names first: removing a record while walking the container would invalidate the walk.
    std::vector<std::string> expired;
    for (const nvldata::CRecord& record : m_recordSet->Records())
        if (HasExpired(record)) expired.push_back(record.GetName());
    for (const std::string& name : expired) {
        btl::LogInfo("Record [%s] in Record Set [%s] has expired and will be removed.",
                     name.c_str(), m_recordSet->GetName().c_str());
        m_recordSet->Records().Remove(name);
    }
}

}  // namespace nvlhand
