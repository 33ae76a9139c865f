#include "SchemaWatcher.h"

#include "ClassicHandImpl.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

namespace nvlclassic::impl {

namespace {
constexpr char c_dynRecNameField[] = "DYN_REC_NAME";
}

CSchemaWatcher::CSchemaWatcher(CHXBGHandler* owner, CClassicHandImpl* impl, nvldata::CData* data,
                               std::uint32_t flags, std::uint64_t layer, bool isUpdater)
    : m_owner(owner),
      m_impl(impl),
      m_data(data),
      m_flags(flags),
      m_layer(layer),
      m_isUpdater(isUpdater) {
    m_data->GetChangeNotifier().RegisterSchema(*this);
}

CSchemaWatcher::~CSchemaWatcher() {
    m_data->GetChangeNotifier().DeregisterSchema(*this);
    m_templateNames.clearAndDestroy();
}

bool CSchemaWatcher::IsMine(const nvldata::CHandler& handler) const {
    return handler.GetName() == m_impl->GetHandlerName();
}

CHXBGHandler::HXBGTemplateType CSchemaWatcher::TemplateType(const nvldata::CRecordSet& recordSet) {
    if (PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_PageBased)) {
        return CHXBGHandler::HXBG_TEMPLATE_PAGE;
    }
    if (PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords)) {
        return CHXBGHandler::HXBG_TEMPLATE_DYNAMIC;
    }
    return CHXBGHandler::HXBG_TEMPLATE_STATIC;
}

void CSchemaWatcher::OnHandlerEdit(const nvldata::CHandler& handler,
                                   nvldata::CHandler::PropIds id) {
    if (id != nvldata::CHandler::prop_OutputGateOpen || !IsMine(handler)) return;
    const bool open = PropTrue(handler.Properties(), nvldata::CHandler::prop_OutputGateOpen);
    m_impl->SetOutputGateOpen(open);
    btl::LogDbg("The Output Gate state has changed. Gate is now [%s]", open ? "OPEN" : "CLOSED");
}

void CSchemaWatcher::OnRecordSetAdd(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& recordSet) {
    if (!IsMine(handler)) return;
    const qz::QZString name(recordSet.GetName().c_str());
    m_templateNames.append(new qz::QZString(name));
    m_owner->OnTemplateAdd(name);
}

void CSchemaWatcher::OnRecordSetRemove(const nvldata::CHandler& handler,
                                       const nvldata::CRecordSet& recordSet) {
    if (!IsMine(handler)) return;
    const qz::QZString name(recordSet.GetName().c_str());
    for (qz::QZString* entry : m_templateNames) {
        if (*entry == name) {
            delete m_templateNames.remove(entry);
            break;
        }
    }
    const bool dynamic = PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords);
    if (!dynamic || m_isUpdater) {
        recordSet.Records().ForEachItem([&](const nvldata::CRecord& record) {
            const qz::QZString recordName(record.GetName().c_str());
            if (dynamic) {
                m_owner->OnDynamicRecordDropEx(name, recordName, record);
            } else {
                m_owner->OnStaticRecordDropEx(name, recordName, record);
            }
        });
    }
    m_owner->OnTemplateDrop(name, TemplateType(recordSet), recordSet);
}

void CSchemaWatcher::OnRecordAdd(const nvldata::CHandler& handler,
                                 const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) {
    if (!IsMine(handler)) return;
    const qz::QZString setName(recordSet.GetName().c_str());
    const qz::QZString recordName(record.GetName().c_str());
    if (!PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords)) {
        m_impl->QueueStaticRecordAdd(setName, recordName);
    } else if (PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_UsesChainFileImport)) {
        m_impl->QueueChainFileAddHdlr(recordName, setName,
                                      static_cast<int>(recordSet.Records().GetCount()));
    }
}

void CSchemaWatcher::OnRecordRemove(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& recordSet,
                                    nvldata::CRecord& record) {
    if (!IsMine(handler)) return;
    const qz::QZString setName(recordSet.GetName().c_str());
    const qz::QZString recordName(record.GetName().c_str());
    if (!PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords)) {
        m_owner->OnStaticRecordDropEx(setName, recordName, record);
    } else if (PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_UsesChainFileImport)) {
        m_owner->OnChainFileDropHdlr(recordName, setName);
    } else if (m_isUpdater) {
        m_owner->OnDynamicRecordDropEx(setName, recordName, record);
    }
}

CClassicUpdater::CClassicUpdater(CHXBGHandler* owner, CClassicHandImpl* impl, nvldata::CData* data,
                                 std::uint32_t flags, std::uint64_t layer, EFieldEncoding encoding)
    : CSchemaWatcher(owner, impl, data, flags, layer, true),
      m_dynamicNaming((flags & HXBG_DYNAMIC_RECORD_NAMES) != 0),
      m_encoding(encoding) {
    m_data->GetChangeNotifier().RegisterValues(*this, 0);
    m_addPendingKey = m_data->RecordLocalDataRegistrar().RegisterCustom(1);
}

CClassicUpdater::~CClassicUpdater() {
    m_data->GetChangeNotifier().DeregisterValues(*this, 0);
}

bool CClassicUpdater::IsMineRecordSet(const nvldata::CRecordSet& recordSet) const {
    return IsMine(recordSet.GetParent());
}

unsigned char& CClassicUpdater::AddPending(nvldata::CRecord& record) {
    return *record.LocalData().GetCustom(m_addPendingKey);
}

void CClassicUpdater::FillRecordData(CVSRecordData& data, const nvldata::CRecordSet& recordSet,
                                     const nvldata::CRecord& record, bool image) {
    const bool dynamic = PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords);
    const bool pageBased = PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_PageBased);
    const bool composed = m_dynamicNaming && dynamic;
    qz::QZString name(record.GetName().c_str());
    if (composed) {
        DRComposeDynamicRecordName(recordSet.GetName().c_str(), record.GetName().c_str(), name);
    }
    data.Reset(name, recordSet.GetName().c_str(), pageBased ? 1 : 0, image ? 1 : 0, &record);
    if (composed) {
        data.AddFieldData(new CVSFieldData(c_dynRecNameField, record.GetName().c_str()));
    }
}

CVSFieldData* CClassicUpdater::MakeFieldData(const nvldata::CFieldDef& fieldDef,
                                             const nvldata::CField& field,
                                             std::uint64_t layer) const {
    std::string text;
    nvldata::CValue::EOrigReprHint hint = nvldata::CValue::orh_ASCII;
    ReadFieldText(field, layer, m_encoding, text, hint);
    return new CVSFieldData(fieldDef.GetName().c_str(), qz::QZString(text.data(), text.size()),
                            hint);
}

void CClassicUpdater::OnRecordAdd(const nvldata::CHandler& handler,
                                  const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) {
    if (!IsMine(handler)) return;
    AddPending(record) = 1;
    const qz::QZString setName(recordSet.GetName().c_str());
    const qz::QZString recordName(record.GetName().c_str());
    if (!m_owner->NeedTriggerAddNotification(setName, recordName, record)) return;
    CVSRecordData data;
    FillRecordData(data, recordSet, record, false);
    m_owner->OnDynamicRecordAdd(setName, recordName, data);
    AddPending(record) = 0;
}

void CClassicUpdater::OnRecordUpdateBegin(const nvldata::CRecordSet& recordSet,
                                          nvldata::CRecord& record) {
    m_collecting = IsMineRecordSet(recordSet);
    if (!m_collecting) return;
    m_recordSetName = recordSet.GetName().c_str();
    m_recordName = record.GetName().c_str();
    const nvldata::CDataXactInfo::EXactType type = m_data->GetXactInfo().GetType();
    const bool image = type == nvldata::CDataXactInfo::type_DataImage ||
                       type == nvldata::CDataXactInfo::type_DataResync ||
                       type == nvldata::CDataXactInfo::type_DataRefresh;
    FillRecordData(m_recordData, recordSet, record, image);
}

void CClassicUpdater::OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                                    const nvldata::CFieldDef& fieldDef,
                                    const nvldata::CField& field, std::uint64_t layer) {
    if (!m_collecting || layer != 0 || !IsMineRecordSet(recordSet)) return;
    m_recordData.AddFieldData(MakeFieldData(fieldDef, field, layer));
}

void CClassicUpdater::OnRecordUpdateEnd(const nvldata::CRecordSet& recordSet,
                                        nvldata::CRecord& record) {
    if (!m_collecting || !IsMineRecordSet(recordSet)) return;
    m_collecting = false;
    Deliver(m_recordData, recordSet, record);
}

void CClassicUpdater::Deliver(CVSRecordData& data, const nvldata::CRecordSet& recordSet,
                              nvldata::CRecord& record) {
    const qz::QZString setName(recordSet.GetName().c_str());
    const qz::QZString recordName(record.GetName().c_str());
    const bool dynamic = PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords);
    unsigned char& pending = AddPending(record);
    if (dynamic) {
        if (pending != 0) {
            m_owner->OnDynamicRecordAdd(setName, recordName, data);
            pending = 0;
        } else {
            m_owner->OnDynamicRecordUpdate(setName, recordName, data);
        }
    } else if (pending != 0) {
        m_impl->QueueStaticRecordAdd(setName, data);
        pending = 0;
    } else {
        m_owner->OnStaticRecordUpdate(setName, data);
    }
}

void CClassicUpdater::RefreshRecord(const nvldata::CRecordSet& recordSet,
                                    nvldata::CRecord& record) {
    CVSRecordData data;
    FillRecordData(data, recordSet, record, true);
    const std::uint64_t count = recordSet.GetFieldDefCount();
    for (std::uint64_t fid = 0; fid < count; ++fid) {
        const nvldata::CFieldDef& fieldDef = recordSet.GetFieldDef(fid);
        if (!PropTrue(fieldDef.Properties(), nvldata::CFieldDef::prop_Contributed)) continue;
        if (!record.IsFieldAllocated(fid)) continue;
        data.AddFieldData(MakeFieldData(fieldDef, record.GetField(fid), m_layer));
    }
    Deliver(data, recordSet, record);
}

}  // namespace nvlclassic::impl
