#include "HandlerFrame/OvrelFtolData.h"

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/DataXactBuilder.h>
#include <HandlerFrame/FtolHost.h>
#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXactApplicator.h>
#include <PlexaroCore/UpdateTracker.h>

#include "PropertyToXact.h"

namespace ovrel {

namespace {

using nvldata::CDataXact;

constexpr std::uint32_t c_nDynamicRecords = nvldata::CRecordSet::prop_DynamicRecords;
constexpr std::uint32_t c_nDynamicFields = nvldata::CRecordSet::prop_DynamicFields;
constexpr std::uint32_t c_nRecordStatusId = nvldata::CRecord::prop_StatusId;

template <class Set>
bool IsSet(const Set& properties, std::uint32_t id) {
    return !properties.IsPropertyNull(id) && properties.GetPropertyBool(id);
}

// One property as an edit; `nullToo` writes an unset property as a null edit. Arrays are not
// carried by data transactions.
template <class Set>
void WriteProperty(CDataXact& xact, const Set& properties, std::uint32_t id, bool nullToo) {
    using nvlhand::impl::PropertyXactOptions;
    nvlhand::impl::WritePropertyToXact(xact, properties, id,
                                       PropertyXactOptions{.nulls = nullToo, .arrays = false});
}

// Writes what an enumeration visits as an image for the backup: field definitions of dynamic
// record sets, records (added when dynamic, with their properties) and every allocated field
// in the input layer and the raw layer.
class CImageBuilderHelper : public nvldata::IDataEnum {
public:
    CImageBuilderHelper(CFtolXactPosition& position, std::uint64_t inputLayer,
                        std::int64_t rawLayer)
        : m_position(position), m_nInputLayer(inputLayer), m_nRawLayer(rawLayer) {}

    void OnHandler(nvldata::CHandler&) override {}
    void OnRecordSet(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet) override {
        m_bAddMode = false;
        m_position.RecordSet(handler.GetName(), recordSet.GetName());
        m_bAddMode = true;
        if (IsSet(recordSet.Properties(), c_nDynamicFields))
            for (std::uint64_t fid = 0; fid < recordSet.GetFieldDefCount(); ++fid)
                OnFieldDef(handler, recordSet, recordSet.GetFieldDef(fid));
    }
    void OnFieldDef(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet,
                    nvldata::CFieldDef& fieldDef) override {
        m_position.Item(handler.GetName(), recordSet.GetName(), CDataXact::ent_FieldDef,
                        fieldDef.GetName(), m_bAddMode);
        const auto& properties = fieldDef.Properties();
        for (std::uint32_t id = 0; id < properties.GetPropertyCount(); ++id)
            WriteProperty(m_position.Xact(), properties, id, false);
        m_position.CloseItem();
    }
    void OnRecord(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet,
                  nvldata::CRecord& record) override {
        if (IsSet(recordSet.Properties(), c_nDynamicRecords)) {
            m_position.Item(handler.GetName(), recordSet.GetName(), CDataXact::ent_Record,
                            record.GetName(), m_bAddMode);
            const auto& properties = record.Properties();
            for (std::uint32_t id = 0; id < properties.GetPropertyCount(); ++id)
                if (id != c_nRecordStatusId) WriteProperty(m_position.Xact(), properties, id, true);
        } else {
            const bool add = m_bAddMode;
            m_bAddMode = false;
            m_position.Item(handler.GetName(), recordSet.GetName(), CDataXact::ent_Record,
                            record.GetName(), false);
            m_bAddMode = add;
        }
        for (std::uint64_t fid = 0; fid < recordSet.GetFieldDefCount(); ++fid)
            if (record.IsFieldAllocated(fid))
                OnField(handler, recordSet, record, recordSet.GetFieldDef(fid),
                        record.GetField(fid));
    }
    void OnField(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet,
                 nvldata::CRecord& record, nvldata::CFieldDef& fieldDef,
                 nvldata::CField& field) override {
        m_position.Item(handler.GetName(), recordSet.GetName(), CDataXact::ent_Record,
                        record.GetName(), false);
        const std::uint64_t fid = fieldDef.GetID();
        m_position.Xact().UpdateField(fid, m_nInputLayer, field.GetValue(m_nInputLayer));
        if (m_nRawLayer >= 0) {
            const auto raw = static_cast<std::uint64_t>(m_nRawLayer);
            m_position.Xact().UpdateField(fid, raw, field.GetValue(raw));
        }
    }

private:
    CFtolXactPosition& m_position;
    std::uint64_t m_nInputLayer;
    std::int64_t m_nRawLayer;
    bool m_bAddMode = false;
};

}  // namespace

// ---- CFtolXactPosition

void CFtolXactPosition::Clear() {
    m_xact.Reset();
    m_bHandler = m_bRecordSet = false;
    m_eItem = CDataXact::ent_Data;
    m_handler.clear();
    m_recordSet.clear();
    m_item.clear();
}

void CFtolXactPosition::Handler(const std::string& handler) {
    if (m_bHandler && m_handler == handler) return;
    Close();
    m_xact.BeginEdit(CDataXact::ent_Handler, handler);
    m_handler = handler;
    m_bHandler = true;
}

void CFtolXactPosition::RecordSet(const std::string& handler, const std::string& recordSet) {
    Handler(handler);
    if (m_bRecordSet && m_recordSet == recordSet) {
        CloseItem();
        return;
    }
    if (m_bRecordSet) {
        CloseItem();
        m_xact.EndEdit(CDataXact::ent_RecordSet);
    }
    m_xact.BeginEdit(CDataXact::ent_RecordSet, recordSet);
    m_recordSet = recordSet;
    m_bRecordSet = true;
}

void CFtolXactPosition::Item(const std::string& handler, const std::string& recordSet,
                             CDataXact::Entity entity, const std::string& name, bool add) {
    if (!add && m_bHandler && m_handler == handler && m_bRecordSet && m_recordSet == recordSet &&
        m_eItem == entity && m_item == name)
        return;
    RecordSet(handler, recordSet);
    if (add)
        m_xact.BeginAdd(entity, name);
    else
        m_xact.BeginEdit(entity, name);
    m_eItem = entity;
    m_item = name;
}

void CFtolXactPosition::CloseItem() {
    if (m_eItem == CDataXact::ent_Data) return;
    m_xact.EndEdit(m_eItem);
    m_eItem = CDataXact::ent_Data;
    m_item.clear();
}

void CFtolXactPosition::Close() {
    CloseItem();
    if (m_bRecordSet) m_xact.EndEdit(CDataXact::ent_RecordSet);
    if (m_bHandler) m_xact.EndEdit(CDataXact::ent_Handler);
    m_bHandler = m_bRecordSet = false;
}

// ---- COvrelFtolData

COvrelFtolData::COvrelFtolData(IFtolHost& host, IOvrelFtolDataSink& manager, bool trackSchemaAlways)
    : m_host(host),
      m_manager(manager),
      m_data(host.GetDataModel()),
      m_recorder(m_recorderXact),
      m_bTrackSchemaAlways(trackSchemaAlways) {
    if (m_bTrackSchemaAlways) Listen(true);
}

COvrelFtolData::~COvrelFtolData() {
    m_pInputTracker.reset();
    m_pRawTracker.reset();
    Listen(false);
}

void COvrelFtolData::Listen(bool on) {
    if (on == m_bListening) return;
    auto& notifier = m_data.GetChangeNotifier();
    if (on) {
        notifier.RegisterXact(*this);
        notifier.RegisterSchema(*this);
    } else {
        notifier.DeregisterXact(*this);
        notifier.DeregisterSchema(*this);
    }
    m_bListening = on;
}

void COvrelFtolData::StartTracking() {
    btl::LogDbg("Data ftol started/restarted tracking data changes");
    nvldata::CHandler* handler = m_host.GetHandler();
    m_pInputTracker.reset();
    m_pRawTracker.reset();
    if (handler != nullptr) {
        m_pInputTracker = std::make_unique<nvldata::utils::CUpdateTracker>(
            *handler, m_host.GetInputLayer(), nullptr, true, nullptr);
        if (m_host.GetRawDataLayer() >= 0)
            m_pRawTracker = std::make_unique<nvldata::utils::CUpdateTracker>(
                *handler, static_cast<std::uint64_t>(m_host.GetRawDataLayer()), nullptr, true,
                nullptr);
    }
    Listen(true);
}

void COvrelFtolData::StopTracking() {
    btl::LogDbg("Data ftol stopped tracking data changes");
    m_pInputTracker.reset();
    m_pRawTracker.reset();
    Listen(false);
}

bool COvrelFtolData::IsOwnHandler(const nvldata::CHandler& handler) const {
    return &handler == m_host.GetHandler();
}

bool COvrelFtolData::Active(const nvldata::CHandler& handler,
                            const nvldata::CRecordSet& recordSet) const {
    return m_host.IsHandlerActivated() && IsOwnHandler(handler) &&
           IsSet(recordSet.Properties(), c_nDynamicRecords);
}

bool COvrelFtolData::Backup(const nvldata::CHandler& handler) const {
    return !m_host.IsHandlerActivated() && m_bTrackSchemaAlways && IsOwnHandler(handler);
}

void COvrelFtolData::OnXactBegin(const nvldata::CData&) {
    m_recorder.Clear();
    m_recordSetsToRequest.clear();
    m_recordsToRequest.clear();
}

void COvrelFtolData::OnXactEnded(const nvldata::CData& data) {
    if (m_host.IsHandlerActivated()) {
        if (m_recorderXact.GetOpsCount() != 0) {
            const auto type = data.GetXactInfo().GetType();
            m_recorder.Close();
            if (type != nvldata::CDataXactInfo::type_InitialConfig)
                m_manager.SendDataXact(type, m_recorderXact);
        }
        m_recorder.Clear();
        m_manager.OnXactComplete();
        return;
    }
    if (!m_bTrackSchemaAlways) return;
    for (const nvldata::CRecordSet* recordSet : m_recordSetsToRequest)
        m_manager.RequestImage(recordSet->GetName(), "");
    for (const nvldata::CRecord* record : m_recordsToRequest)
        m_manager.RequestImage(record->GetParent().GetName(), record->GetName());
    m_recordSetsToRequest.clear();
    m_recordsToRequest.clear();
}

void COvrelFtolData::OnRecordSetEdit(const nvldata::CHandler& handler,
                                     const nvldata::CRecordSet& recordSet,
                                     nvldata::CRecordSet::PropIds id) {
    if (Backup(handler) && id == c_nDynamicRecords &&
        IsSet(recordSet.Properties(), c_nDynamicRecords))
        m_recordSetsToRequest.insert(&recordSet);
}

void COvrelFtolData::OnRecordSetRemove(const nvldata::CHandler& handler,
                                       const nvldata::CRecordSet& recordSet) {
    // Forget the record set whatever its properties: a pointer must not outlive its item.
    m_recordSetsToRequest.erase(&recordSet);
    for (auto it = m_recordsToRequest.begin(); it != m_recordsToRequest.end();)
        it = &(*it)->GetParent() == &recordSet ? m_recordsToRequest.erase(it) : std::next(it);
    (void)handler;
}

void COvrelFtolData::OnRecordAdd(const nvldata::CHandler& handler,
                                 const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) {
    if (Active(handler, recordSet))
        m_recorder.Item(handler.GetName(), recordSet.GetName(), nvldata::CDataXact::ent_Record,
                        record.GetName(), true);
    else if (Backup(handler) && !IsSet(recordSet.Properties(), c_nDynamicRecords))
        m_recordsToRequest.insert(&record);
}

void COvrelFtolData::OnRecordRemove(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& recordSet,
                                    nvldata::CRecord& record) {
    if (Active(handler, recordSet)) {
        m_recorder.RecordSet(handler.GetName(), recordSet.GetName());
        m_recorderXact.Remove(nvldata::CDataXact::ent_Record, record.GetName());
    }
    m_recordsToRequest.erase(&record);
}

void COvrelFtolData::OnRecordEdit(const nvldata::CHandler& handler,
                                  const nvldata::CRecordSet& recordSet,
                                  const nvldata::CRecord& record, nvldata::CRecord::PropIds id) {
    if (!Active(handler, recordSet) || id == c_nRecordStatusId) return;
    m_recorder.Item(handler.GetName(), recordSet.GetName(), nvldata::CDataXact::ent_Record,
                    record.GetName(), false);
    WriteProperty(m_recorderXact, record.Properties(), id, true);
}

void COvrelFtolData::OnFieldDefAdd(const nvldata::CHandler& handler,
                                   const nvldata::CRecordSet& recordSet,
                                   const nvldata::CFieldDef& fieldDef) {
    if (Active(handler, recordSet)) {
        m_recorder.Item(handler.GetName(), recordSet.GetName(), nvldata::CDataXact::ent_FieldDef,
                        fieldDef.GetName(), true);
    } else if (Backup(handler)) {
        for (const nvldata::CRecord& record : recordSet.Records())
            m_recordsToRequest.insert(&record);
    }
}

void COvrelFtolData::OnFieldDefEdit(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& recordSet,
                                    const nvldata::CFieldDef& fieldDef,
                                    nvldata::CFieldDef::PropIds id) {
    if (!Active(handler, recordSet)) return;
    m_recorder.Item(handler.GetName(), recordSet.GetName(), nvldata::CDataXact::ent_FieldDef,
                    fieldDef.GetName(), false);
    WriteProperty(m_recorderXact, fieldDef.Properties(), id, true);
}

void COvrelFtolData::OnFieldDefRemove(const nvldata::CHandler& handler,
                                      const nvldata::CRecordSet& recordSet,
                                      const nvldata::CFieldDef& fieldDef) {
    if (!Active(handler, recordSet)) return;
    m_recorder.RecordSet(handler.GetName(), recordSet.GetName());
    m_recorderXact.Remove(nvldata::CDataXact::ent_FieldDef, fieldDef.GetName());
}

void COvrelFtolData::OnHandlerRename(const nvldata::CHandler&, const std::string&) {
    btl::LogErr("LOGIC ERROR: OnHandlerRename called in handler library - COvrelFtolData");
}
void COvrelFtolData::OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                       const std::string&) {
    btl::LogErr("LOGIC ERROR: OnRecordSetRename called in handler library - COvrelFtolData");
}
void COvrelFtolData::OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                    const nvldata::CRecord&, const std::string&) {
    btl::LogErr("LOGIC ERROR: OnRecordRename called in handler library - COvrelFtolData");
}
void COvrelFtolData::OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                      const nvldata::CFieldDef&, const std::string&) {
    btl::LogErr("LOGIC ERROR: OnFieldDefRename called in handler library - COvrelFtolData");
}

void COvrelFtolData::WriteImage(std::int32_t enumType, const std::string& recordSet,
                                const std::string& record) {
    nvldata::CHandler* handler = m_host.GetHandler();
    if (handler == nullptr) throw nvlcmn::CNotFoundException();
    CFtolXactPosition position(m_imageXact);
    position.Clear();
    CImageBuilderHelper helper(position, m_host.GetInputLayer(), m_host.GetRawDataLayer());
    nvldata::CDataEnumParams params(helper);
    params.SetType(static_cast<nvldata::CDataEnumParams::EType>(enumType));
    params.SetHandler(handler->GetName());
    params.SetRecordSet(recordSet);
    params.SetRecord(record);
    m_data.Enumerate(params);
    position.Close();
}

void COvrelFtolData::SendInitialImage() {
    WriteImage(nvldata::CDataEnumParams::enum_HandlerRecords, "", "");
    btl::LogDbg("Data ftol sending inital data image");
    m_manager.SendDataXact(nvldata::CDataXactInfo::type_DataImage, m_imageXact);
}

void COvrelFtolData::SendImage(const std::string& recordSet, const std::string& record) {
    if (!record.empty()) {
        btl::LogDbg("Data ftol sending data image for record [%s] in record set [%s]",
                    record.c_str(), recordSet.c_str());
        WriteImage(nvldata::CDataEnumParams::enum_RecordFields, recordSet, record);
    } else {
        btl::LogDbg("Data ftol data sending data image for record set [%s]", recordSet.c_str());
        WriteImage(nvldata::CDataEnumParams::enum_RecordSetRecords, recordSet, "");
    }
    m_manager.SendDataXact(nvldata::CDataXactInfo::type_DataImage, m_imageXact);
}

bool COvrelFtolData::SendNextUpdate() {
    if (m_pInputTracker == nullptr) return false;
    const bool rawWaiting = m_pRawTracker != nullptr && !m_pRawTracker->IsEmpty();
    if (m_pInputTracker->IsEmpty() && !rawWaiting) return false;
    CFtolXactPosition position(m_imageXact);
    position.Clear();
    nvldata::utils::CUpdateTracker& first =
        m_pInputTracker->IsEmpty() ? *m_pRawTracker : *m_pInputTracker;
    nvldata::CRecord* record = first.GetFirst();
    const nvldata::CRecordSet& recordSet = record->GetParent();
    position.Item(recordSet.GetParent().GetName(), recordSet.GetName(),
                  nvldata::CDataXact::ent_Record, record->GetName(), false);
    nvlhand::impl::CDataXactBuilderStatusTool writer(m_imageXact, first.GetLayer());
    first.EnumerateFirstFields(writer);
    if (&first == m_pInputTracker.get() && m_pRawTracker != nullptr &&
        m_pRawTracker->IsRecordDirty(record)) {
        nvlhand::impl::CDataXactBuilderStatusTool rawWriter(m_imageXact, m_pRawTracker->GetLayer());
        m_pRawTracker->EnumerateRecordFields(record, rawWriter);
        m_pRawTracker->PopRecord(record);
    }
    first.PopFirst();
    position.Close();
    m_manager.SendDataXact(nvldata::CDataXactInfo::type_DataUpdate, m_imageXact);
    return true;
}

void COvrelFtolData::ApplyPartnerData(std::int32_t type, nvldata::CDataXact& xact) {
    nvldata::CScopedDataXact scope(m_data, static_cast<nvldata::CDataXactInfo::EXactType>(type),
                                   false, nullptr, 0);
    try {
        // The backup's own handler is edited, never replaced.
        nvldata::CDataXactApplicator applicator(m_data, false, false);
        xact.Apply(&applicator, false);
    } catch (const std::exception& e) {
        btl::LogMsg("Failed to apply data update from fault tolerant partner - [%s].", e.what());
    }
    scope.End();
}

}  // namespace ovrel
