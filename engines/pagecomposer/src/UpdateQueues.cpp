#include "UpdateQueues.h"

#include <PlexaroCore/DataXactInfo.h>

#include <Brantel/BTLLogging.h>

#include <exception>

namespace nvl::pagebuilder {

using nvldata::CValue;

namespace {

std::int32_t RowNumber(const nvldata::CFieldDef& def) {
    try {
        if (!def.Properties().IsPropertyNull(nvldata::CFieldDef::prop_Row))
            return def.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Row);
    } catch (const std::exception&) {
    }
    return 0;
}

CValue::EOrigReprHint QueueHint(const CValue& value, std::int32_t pageType) {
    const CValue::EOrigReprHint hint = value.GetOrigReprHint();
    if (hint != CValue::orh_ASCII && (pageType == 0 || pageType == 1)) return CValue::orh_Japanese;
    return hint;
}

}  // namespace

CNullRecordQueue& CNullRecordQueue::Instance() {
    static CNullRecordQueue null;
    return null;
}

void CActiveState::AddText(nvldata::CField& rowField, const CValue& value, std::int32_t startColumn,
                           bool timeStamp) {
    FieldQueue* entry = m_queue.FindFieldQueue(rowField);
    if (entry == nullptr) {
        const nvldata::CRecord& record = m_queue.GetRecord();
        btl::LogErr(
            "Unable to find page builder field queue for field [%s] of record [%s] in "
            "record set [%s].",
            GetFieldDef(rowField).GetName().c_str(), record.GetName().c_str(),
            record.GetParent().GetName().c_str());
        return;
    }
    const CValue::EOrigReprHint hint = QueueHint(value, m_queue.GetPageType());
    if (value.IsPostUserTracked())
        entry->text.SetPostUser(value.GetPostUser());
    else
        entry->text.ResetPostUser(true);
    entry->text.SetPartial(value.GetRawString(), static_cast<std::uint64_t>(startColumn), 0, hint);
    entry->timeStamp = entry->timeStamp || timeStamp;
    entry->pending = true;
    m_queue.SetTickNeeded();
}

void CInactiveState::AddText(nvldata::CField& rowField, const CValue& value,
                             std::int32_t startColumn, bool timeStamp) {
    nvldata::CRecord& record = m_queue.GetRecord();
    try {
        nvldata::CScopedDataXact xact(record.GetData(), nvldata::CDataXactInfo::type_DataUpdate,
                                      true, nullptr, 0);
        const CValue::EOrigReprHint hint = QueueHint(value, m_queue.GetPageType());
        if (m_queue.IsPartialAllowed()) {
            if (value.IsPostUserTracked())
                rowField.SetPostUser(1, value.GetPostUser());
            else
                rowField.ResetPostUser(1, true);
            rowField.SetValuePartial(1, value.GetRawString(),
                                     static_cast<std::uint64_t>(startColumn), 0, hint);
        } else {
            // The row as shown (layer 1) with the text laid in, so the other regions' columns
            // keep their text.
            CValue row(rowField.GetValue(1));
            row.SetPartial(value.GetRawString(), static_cast<std::uint64_t>(startColumn), 0, hint);
            rowField.SetValue(1, row);
        }
        if (timeStamp) m_queue.RequestTimeStamp();
    } catch (const std::exception& e) {
        btl::LogErr(
            "Failed to update page builder queue with value [%s] for field [%s] of record "
            "[%s] in record set [%s] - [%s].",
            value.GetRawString().c_str(), GetFieldDef(rowField).GetName().c_str(),
            record.GetName().c_str(), record.GetParent().GetName().c_str(), e.what());
    }
}

CRecordUpdateQueue::CRecordUpdateQueue(IRecordQueueSink& sink, nvldata::CRecord& pageRecord,
                                       const RecordSetSettings& settings, std::int32_t pageType,
                                       std::int64_t now)
    : m_sink(sink),
      m_record(pageRecord),
      m_activeTime(now + settings.startupDelay_s),
      m_updateInterval(settings.updateInterval_s),
      m_nextFlushTime(now + settings.updateInterval_s),
      m_allowPartial(settings.allowPartial),
      m_addSink(*this),
      m_state(std::make_unique<CActiveState>(m_addSink)),
      m_pageType(pageType) {
    nvldata::CRecordSet& recordSet = pageRecord.GetParent();
    for (std::uint64_t fid = 0; fid < recordSet.GetFieldDefCount(); ++fid) {
        const nvldata::CFieldDef& def = recordSet.GetFieldDef(fid);
        const auto& props = def.Properties();
        const std::int32_t length = props.IsPropertyNull(nvldata::CFieldDef::prop_Length)
                                        ? 0
                                        : props.GetPropertyLong(nvldata::CFieldDef::prop_Length);
        FieldQueue entry;
        entry.text.SetString(std::string(length > 0 ? length : 0, ' '), CValue::orh_ASCII);
        try {
            nvldata::CField& field = pageRecord.GetField(def);
            m_fieldQueues.emplace(&field, std::move(entry));
        } catch (const std::exception& e) {
            btl::LogErr(
                "Page builder error creating field queues for record [%s] in record set "
                "[%s] - [%s]",
                pageRecord.GetName().c_str(), recordSet.GetName().c_str(), e.what());
        }
    }
}

FieldQueue* CRecordUpdateQueue::CAddSink::FindFieldQueue(nvldata::CField& rowField) {
    auto found = m_queue.m_fieldQueues.find(&rowField);
    return found == m_queue.m_fieldQueues.end() ? nullptr : &found->second;
}

void CRecordUpdateQueue::AddText(nvldata::CField& rowField, const CValue& value,
                                 std::int32_t startColumn, bool timeStamp) {
    m_state->AddText(rowField, value, startColumn, timeStamp);
}

void CRecordUpdateQueue::Tick(std::int64_t now) {
    if (m_tickNeeded) m_state->Tick(now);
    m_retired.reset();
}

bool CRecordUpdateQueue::IsReady() {
    if (m_pageReady) return true;
    for (const auto& [field, entry] : m_fieldQueues)
        if (!entry.rowReady) return false;
    return true;
}

void CRecordUpdateQueue::SetRowReady(nvldata::CField& rowField) {
    if (m_pageReady) return;
    auto found = m_fieldQueues.find(&rowField);
    if (found == m_fieldQueues.end() || found->second.rowReady) return;
    btl::LogDbg("Page builder row [%d] of page [%s] in record set [%s] is now ready.",
                static_cast<int>(RowNumber(GetFieldDef(rowField))), m_record.GetName().c_str(),
                m_record.GetParent().GetName().c_str());
    found->second.rowReady = true;
    if (IsReady()) {
        btl::LogDbg("Page builder page [%s] in record set [%s] is now ready.",
                    m_record.GetName().c_str(), m_record.GetParent().GetName().c_str());
        m_pageReady = true;
    }
}

void CRecordUpdateQueue::ActiveTick(std::int64_t now) {
    if (now > m_activeTime && !IsReady()) {
        for (auto& [field, entry] : m_fieldQueues) entry.rowReady = true;
        m_pageReady = true;
        m_sink.OnPageReady(m_record);
    }
    if (now >= m_nextFlushTime) {
        Flush();
        m_nextFlushTime = now + m_updateInterval;
        if (m_pageReady && m_updateInterval == 0) {
            m_retired = std::move(m_state);
            m_state = std::make_unique<CInactiveState>(m_addSink);
            m_fieldQueues.clear();
            m_direct = true;
        }
    }
}

void CRecordUpdateQueue::Flush() {
    for (const auto& [field, entry] : m_fieldQueues) {
        if (entry.pending && entry.rowReady && entry.timeStamp) {
            m_sink.OnTimeStamp(m_record);
            break;
        }
    }
    nvldata::CScopedDataXact xact(m_record.GetData(), nvldata::CDataXactInfo::type_DataUpdate, true,
                                  nullptr, 0);
    bool heldBack = false;
    for (auto& [field, entry] : m_fieldQueues) {
        if (!entry.pending) continue;
        if (!entry.rowReady) {
            heldBack = true;
            continue;
        }
        try {
            field->SetValue(1, entry.text);
            entry.pending = false;
            entry.timeStamp = false;
        } catch (const std::exception& e) {
            btl::LogErr(
                "Failed to apply page builder update with value [%s] to field [%s] of "
                "record [%s] in record set [%s] - [%s].",
                entry.text.GetRawString().c_str(), GetFieldDef(*field).GetName().c_str(),
                m_record.GetName().c_str(), m_record.GetParent().GetName().c_str(), e.what());
        }
    }
    if (!heldBack) m_tickNeeded = false;
}

CUpdateQueueManager::CUpdateQueueManager(IUpdateQueueSink& sink, nvldata::CData& data,
                                         const btl::IClock& clock)
    : m_sink(sink),
      m_recordKey(data.RecordLocalDataRegistrar().Register()),
      m_clock(clock) {}

CUpdateQueueManager::~CUpdateQueueManager() {
    for (nvldata::CRecordSet* recordSet : m_recordSets)
        recordSet->Records().ForEachItem(
            [this](nvldata::CRecord& record) { record.LocalData().Set(m_recordKey, nullptr); });
}

void CUpdateQueueManager::AddRecordSet(nvldata::CRecordSet& recordSet,
                                       const RecordSetSettings& settings, std::int32_t pageType) {
    m_recordSets.insert(&recordSet);
    const std::int64_t now = m_clock.GetUtcTime_s();
    recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
        auto queue = std::make_unique<CRecordUpdateQueue>(*this, record, settings, pageType, now);
        record.LocalData().Set(m_recordKey, queue.get());
        queue.release();
    });
}

void CUpdateQueueManager::RemoveRecordSet(nvldata::CRecordSet& recordSet) {
    btl::LogDbg("Deleting all update queues for page builder record set [%s].",
                recordSet.GetName().c_str());
    m_recordSets.erase(&recordSet);
    recordSet.Records().ForEachItem(
        [this](nvldata::CRecord& record) { record.LocalData().Set(m_recordKey, nullptr); });
}

IRecordQueue* CUpdateQueueManager::FindQueue(const nvldata::CRecord& record) {
    return dynamic_cast<IRecordQueue*>(record.LocalData().Get(m_recordKey));
}

IRecordQueue& CUpdateQueueManager::GetQueue(const nvldata::CRecord& record) {
    IRecordQueue* queue = FindQueue(record);
    return queue != nullptr ? *queue : CNullRecordQueue::Instance();
}

void CUpdateQueueManager::OnTimerTick() {
    const std::int64_t now = m_clock.GetUtcTime_s();
    // Ticks may clear record sets (a flush's notifications), so walk a copy.
    const std::set<nvldata::CRecordSet*> recordSets = m_recordSets;
    for (nvldata::CRecordSet* recordSet : recordSets) {
        if (m_recordSets.count(recordSet) == 0) continue;
        recordSet->Records().ForEachItem(
            [&](nvldata::CRecord& record) { GetQueue(record).Tick(now); });
    }
}

void CUpdateQueueManager::AddText(nvldata::CField& rowField, const CValue& value,
                                  std::int32_t startColumn, bool timeStamp) {
    GetQueue(rowField.GetRecord()).AddText(rowField, value, startColumn, timeStamp);
}

void CUpdateQueueManager::SetRowReady(nvldata::CField& rowField) {
    GetQueue(rowField.GetRecord()).SetRowReady(rowField);
}

}  // namespace nvl::pagebuilder
