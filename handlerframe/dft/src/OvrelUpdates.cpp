#include "HandlerFrame/OvrelUpdates.h"

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/FtolManager.h>
#include <HandlerFrame/RecordStatusTable.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <limits>
#include <utility>

namespace ovrel {

namespace {

constexpr std::int32_t c_nMaxSequence = std::numeric_limits<std::int32_t>::max();

std::int32_t Next(std::int32_t sequence) {
    return sequence == c_nMaxSequence ? 0 : sequence + 1;
}
std::int32_t Previous(std::int32_t sequence) {
    return sequence <= 0 ? c_nMaxSequence : sequence - 1;
}

}  // namespace

// ---- CRecordUpdates

nvldata::CField& CRecordUpdates::Field() {
    if (m_pField == nullptr) {
        const std::string& name = nvlconst::GetNuvolarSequenceNumberField();
        m_pField = m_record.GetFieldPtr(name, nvldata::CRecord::filter_All);
        if (m_pField == nullptr) CreateField(name);
        if (m_pField == nullptr) {
            btl::LogErr(
                "OVREL: Unable to assign sequence number to update to record [%s]. Unable "
                "to find [%s] field.",
                m_record.GetName().c_str(), name.c_str());
            throw COvrelUpdateException();
        }
    }
    return *m_pField;
}

void CRecordUpdates::CreateField(const std::string& name) {
    nvldata::CRecordSet& recordSet = m_record.GetParent();
    const auto& properties = recordSet.Properties();
    if (properties.IsPropertyNull(nvldata::CRecordSet::prop_DynamicFields) ||
        !properties.GetPropertyBool(nvldata::CRecordSet::prop_DynamicFields))
        return;
    nvldata::CFieldDef* fieldDef = recordSet.FieldDefs().FindByName(name);
    if (fieldDef == nullptr) {
        fieldDef = &recordSet.FieldDefs().Add(name);
        fieldDef->Properties().SetPropertyLong(nvldata::CFieldDef::prop_Length, 11, true);
        fieldDef->Properties().SetPropertyBool(nvldata::CFieldDef::prop_Calculated, false, true);
        fieldDef->Properties().SetPropertyBool(nvldata::CFieldDef::prop_Contributed, false, true);
    }
    m_pField = &m_record.GetField(*fieldDef);
}

void CRecordUpdates::SetCurrent(std::int32_t sequence, bool writeField) {
    if (writeField) Field().SetValueLong(m_nLayer, sequence);
    m_nCurrent = sequence;
}

std::int32_t CRecordUpdates::AddUpdate(TagDataPtr tag) {
    const std::int32_t sequence = Next(m_nCurrent);
    SetCurrent(sequence, true);
    m_updates.push_back({sequence, std::move(tag)});
    btl::LogProto("OVREL: Update to record [%s] assigned Plexaro sequence number [%d]",
                  m_record.GetName().c_str(), sequence);
    return sequence;
}

void CRecordUpdates::AddUpdateWithSeqNo(TagDataPtr tag, std::int32_t sequence, bool writeField) {
    if (sequence < 0) {
        btl::LogErr(
            "OVREL: Unable to assign sequence number to update to record [%s]. Invalid "
            "sequence number [%d].",
            m_record.GetName().c_str(), sequence);
        throw COvrelUpdateException();
    }
    Field();
    SetCurrent(sequence, writeField);
    m_updates.push_back({sequence, std::move(tag)});
    btl::LogProto("OVREL: Update to record [%s] assigned Plexaro sequence number [%d]",
                  m_record.GetName().c_str(), sequence);
}

std::int32_t CRecordUpdates::CancelLastUpdate() {
    if (m_updates.empty()) {
        btl::LogErr(
            "OVREL: Attempt to cancel update for record [%s] when the record has no "
            "updates.",
            m_record.GetName().c_str());
        return -1;
    }
    const std::int32_t cancelled = m_nCurrent;
    SetCurrent(Previous(m_nCurrent), true);
    m_updates.pop_back();
    return cancelled;
}

void CRecordUpdates::CancelUpdate(std::int32_t sequence) {
    if (m_updates.empty()) {
        btl::LogErr(
            "OVREL: Attempt to cancel update for record [%s] when the record has no "
            "updates.",
            m_record.GetName().c_str());
        return;
    }
    if (sequence == Next(m_nCurrent)) {
        SetCurrent(Previous(m_nCurrent), true);
    } else {
        btl::LogMsg(
            "OVREL: Unable to update sequence number for a cancelled update. Cancelled "
            "sequence number [%d] does not match current sequence number[%d].",
            sequence, Next(m_nCurrent));
    }
    for (auto it = m_updates.begin(); it != m_updates.end(); ++it) {
        if (it->sequence == sequence) {
            m_updates.erase(it);
            return;
        }
    }
}

ITagData* CRecordUpdates::GetUpdateTag(std::int32_t sequence) const {
    if (sequence < 0) return nullptr;
    for (auto it = m_updates.rbegin(); it != m_updates.rend(); ++it)
        if (it->sequence == sequence) return it->tag.get();
    return nullptr;
}

void CRecordUpdates::DropUpTo(std::int32_t sequence) {
    for (size_t i = 0; i < m_updates.size(); ++i) {
        if (m_updates[i].sequence == sequence) {
            m_updates.erase(m_updates.begin(),
                            m_updates.begin() + static_cast<std::ptrdiff_t>(i + 1));
            return;
        }
    }
}

size_t CRecordUpdates::RangeEnd(std::int32_t sequence) const {
    if (sequence == c_nAllUpdates) {
        btl::LogProto("OVREL: Record [%s] has [%d] updates associated with it.",
                      m_record.GetName().c_str(), static_cast<int>(m_updates.size()));
        return m_updates.size();
    }
    if (sequence < 0) return 0;
    for (size_t i = 0; i < m_updates.size(); ++i) {
        if (m_updates[i].sequence == sequence) {
            btl::LogProto(
                "OVREL: Sequence number [%d] for record [%s] is associated with [%d] "
                "updates.",
                sequence, m_record.GetName().c_str(), static_cast<int>(i + 1));
            return i + 1;
        }
    }
    return 0;
}

template <class Answer>
void CRecordUpdates::AnswerRange(std::int32_t sequence, Answer&& answer) {
    const size_t end = RangeEnd(sequence);
    for (size_t i = 0; i < end; ++i) answer(m_updates[i].tag.get());
    m_updates.erase(m_updates.begin(), m_updates.begin() + static_cast<std::ptrdiff_t>(end));
}

// ---- CUpdateManager

CUpdateManager::CUpdateManager(nvldata::CData& data, std::uint64_t inputLayer)
    : m_data(data),
      m_nInputLayer(inputLayer),
      m_nRecordSlot(data.RecordLocalDataRegistrar().Register()) {
    m_data.GetChangeNotifier().RegisterSchema(*this);
}

CUpdateManager::~CUpdateManager() {
    m_data.GetChangeNotifier().DeregisterSchema(*this);
}

void CUpdateManager::OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                 nvldata::CRecord& record) {
    record.LocalData().Set(m_nRecordSlot, new CRecordUpdates(record, m_nInputLayer));
}

CRecordUpdates* CUpdateManager::GetRecordUpdates(nvldata::CRecord& record) {
    return static_cast<CRecordUpdates*>(record.LocalData().Get(m_nRecordSlot));
}

CRecordUpdates& CUpdateManager::Require(nvldata::CRecord& record) {
    CRecordUpdates* updates = GetRecordUpdates(record);
    if (updates == nullptr) throw COvrelUpdateException();
    return *updates;
}

std::int32_t CUpdateManager::AddUpdate(nvldata::CRecord& record, TagDataPtr tag) {
    return Require(record).AddUpdate(std::move(tag));
}

void CUpdateManager::AddUpdateWithSeqNo(nvldata::CRecord& record, TagDataPtr tag,
                                        std::int32_t sequence, bool writeField) {
    Require(record).AddUpdateWithSeqNo(std::move(tag), sequence, writeField);
}

std::int32_t CUpdateManager::CancelLastUpdate(nvldata::CRecord& record) {
    CRecordUpdates* updates = GetRecordUpdates(record);
    return updates == nullptr ? -1 : updates->CancelLastUpdate();
}

void CUpdateManager::CancelUpdate(nvldata::CRecord& record, std::int32_t sequence) {
    if (CRecordUpdates* updates = GetRecordUpdates(record)) updates->CancelUpdate(sequence);
}

ITagData* CUpdateManager::GetUpdateTag(nvldata::CRecord& record, std::int32_t sequence) {
    CRecordUpdates* updates = GetRecordUpdates(record);
    return updates == nullptr ? nullptr : updates->GetUpdateTag(sequence);
}

// ---- CNotificationManager

CNotificationManager::CNotificationManager(INotificationManagerSink* sink, nvldata::CData& data,
                                           std::string handler, std::uint64_t inputLayer,
                                           CRecordStatusTable* table)
    : m_pSink(sink),
      m_data(data),
      m_handler(std::move(handler)),
      m_pTable(table),
      m_updates(data, inputLayer) {}

CNotificationManager::~CNotificationManager() = default;

void CNotificationManager::Connect(IFtolHost& host, char ftolMode) {
    m_pFtol = nullptr;
    m_pFtolManager.reset();
    if (ftolMode == 'N') return;
    m_pFtolManager = std::make_unique<CFtolManager>(m_pSink, host, m_updates, false);
    m_pFtol = m_pFtolManager.get();
}

void CNotificationManager::OnTimer() {
    if (m_pFtolManager) m_pFtolManager->OnTimer();
}

void CNotificationManager::OnActivated() {
    if (m_pFtolManager) m_pFtolManager->OnActivated();
}

bool CNotificationManager::IsDropCode(int code) {
    return code == 2 || code == 3 || code == 400 || code == 405 || code == 420;
}

void CNotificationManager::Refuse(nvldata::CRecord& record, const TagDataPtr& tag, int code) {
    m_pSink->OnSendNAK(record, tag.get(), code);
    m_pSink->OnDropRecord(record);
}

bool CNotificationManager::OvrelUpdate(nvldata::CRecord& record, TagDataPtr tag) {
    try {
        RecordStatus status;
        const QueryRecordStatusResult result =
            m_pTable == nullptr ? eRecordStatusUnavailable
                                : m_pTable->QueryRecordStatus(record.GetName(), status);
        int refusal = 0;
        if (result == eRecordStatusUnavailable)
            refusal = 1;
        else if (result == eRecordStatusFound && status.code != 0)
            refusal = status.code;
        if (refusal != 0) {
            btl::LogProto(
                "OVREL: Requesting handler send immediate NAK for update to record [%s]. "
                "Output handler indicates record state is S_CODE [%d].",
                record.GetName().c_str(), refusal);
            Refuse(record, tag, refusal);
            return false;
        }
        const std::int32_t sequence = m_updates.AddUpdate(record, tag);
        if (m_pFtol != nullptr) m_pFtol->CacheUpdateTag(record, tag, sequence);
        return true;
    } catch (const std::exception& e) {
        btl::LogErr("OVREL: Update error [%s]", e.what());
        Refuse(record, tag, 1);
        return false;
    }
}

void CNotificationManager::OvrelCancelUpdate(nvldata::CRecord& record) {
    const std::int32_t sequence = m_updates.CancelLastUpdate(record);
    if (sequence >= 0 && m_pFtol != nullptr) m_pFtol->CancelUpdateTag(record, sequence);
}

void CNotificationManager::OvrelNAKAllQueuedInserts() {
    btl::LogProto("OVREL: Requesting handler send NAKs for all queued updates");
    nvldata::CHandler* handler = m_data.Handlers().FindByName(m_handler);
    if (handler == nullptr) return;
    for (nvldata::CRecordSet& recordSet : handler->RecordSets()) {
        for (nvldata::CRecord& record : recordSet.Records()) {
            if (CRecordUpdates* updates = m_updates.GetRecordUpdates(record))
                updates->AnswerRange(CRecordUpdates::c_nAllUpdates,
                                     [&](ITagData* tag) { m_pSink->OnSendNAK(record, tag, 1); });
        }
    }
}

void CNotificationManager::OnOvrelACKMessage(const std::string& name, std::int32_t sequence,
                                             int value, bool flag) {
    btl::LogProto(
        "OVREL: Requesting handler send ACKs for updates to record [%s] associated "
        "with sequence number [%d].",
        name.c_str(), sequence);
    if (nvldata::CRecord* record = m_pSink->GetDataRecord(name)) {
        if (CRecordUpdates* updates = m_updates.GetRecordUpdates(*record))
            updates->AnswerRange(
                sequence, [&](ITagData* tag) { m_pSink->OnSendACK(*record, tag, value, flag); });
    }
    if (m_pFtol != nullptr) m_pFtol->SendFeedbackACK(name, sequence);
}

void CNotificationManager::OnOvrelThrottleMessage(const std::string& name, std::int32_t sequence,
                                                  int code, int t1, int t2, int t3, int t4) {
    btl::LogProto(
        "OVREL: Requesting handler send throttle messages for updates to record [%s] "
        "associated with sequence number [%d].",
        name.c_str(), sequence);
    if (nvldata::CRecord* record = m_pSink->GetDataRecord(name)) {
        if (CRecordUpdates* updates = m_updates.GetRecordUpdates(*record))
            updates->AnswerRange(sequence, [&](ITagData* tag) {
                m_pSink->OnSendThrottle(*record, tag, code, t1, t2, t3, t4);
            });
    }
    if (m_pFtol != nullptr) m_pFtol->SendFeedbackThrottle(name, sequence);
}

void CNotificationManager::OnOvrelNAKMessage(const std::string& name, std::int32_t sequence,
                                             int code) {
    btl::LogProto(
        "OVREL: Requesting handler send NAKs for updates to record [%s] associated "
        "with sequence number [%d].",
        name.c_str(), sequence);
    if (nvldata::CRecord* record = m_pSink->GetDataRecord(name)) {
        if (CRecordUpdates* updates = m_updates.GetRecordUpdates(*record))
            updates->AnswerRange(sequence,
                                 [&](ITagData* tag) { m_pSink->OnSendNAK(*record, tag, code); });
        if (IsDropCode(code)) m_pSink->OnDropRecord(*record);
    }
    if (m_pFtol != nullptr) m_pFtol->SendFeedbackACK(name, sequence);
}

void CNotificationManager::InformOutputContributionState(EOutputHandlerState state) {
    if (state == 2 && m_eOutputState == 3) return;
    m_eOutputState = state;
    btl::LogProto("OVREL: Informing handler that output contribution state is [%d].",
                  static_cast<int>(state));
    m_pSink->OnOutputContributionState(state);
}

}  // namespace ovrel
