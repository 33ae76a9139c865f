#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <PlexaroConst/NvlConst.h>

#include <Brantel/BTLLogging.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace nvldata {

namespace {

using nvlcmn::CopyConfigPropertyToData;
namespace cfg = nvlcfg;

bool IsTrue(const cfg::CRecordSet::PropertySet& set, unsigned int id) {
    return !set.IsPropertyNull(id) && set.GetPropertyBool(id);
}

bool IsPageBased(const cfg::CRecordSet& rs) {
    return IsTrue(rs.Properties(), cfg::CRecordSet::PageBased);
}

// The handler's partition is text in the configuration and an integer in the data model: a
// decimal text is copied as its number, anything else makes the data partition null.
void CopyHandlerPartition(const cfg::CHandler& config, CHandler& data) {
    const cfg::CHandler::PropertySet& from = config.Properties();
    if (from.IsPropertyNull(cfg::CHandler::Partition)) {
        data.Properties().SetPropertyNull(CHandler::prop_Partition, true);
        return;
    }
    const std::string& text = from.GetPropertyString(cfg::CHandler::Partition);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
        data.Properties().SetPropertyNull(CHandler::prop_Partition, true);
        return;
    }
    data.Properties().SetPropertyLong(CHandler::prop_Partition, static_cast<std::int32_t>(value),
                                      true);
}

void CopyHandlerProperty(const cfg::CHandler& config, CHandler& data, unsigned int id, bool build) {
    const cfg::CHandler::PropertySet& from = config.Properties();
    CHandler::PropertySet& to = data.Properties();
    switch (id) {
        case cfg::CHandler::Partition:
            CopyHandlerPartition(config, data);
            break;
        case cfg::CHandler::Comment:
            CopyConfigPropertyToData(from, id, to, CHandler::prop_Comment);
            break;
        case cfg::CHandler::rt_Type:
            CopyConfigPropertyToData(from, id, to, CHandler::prop_Type);
            break;
        case cfg::CHandler::Class:
            CopyConfigPropertyToData(from, id, to, CHandler::prop_Class);
            break;
        case cfg::CHandler::rt_HandId:
            if (!build) CopyConfigPropertyToData(from, id, to, CHandler::prop_HandlerId);
            break;
        case cfg::CHandler::DelayedPageImages:
            CopyConfigPropertyToData(from, id, to, CHandler::prop_DelayedPageImages);
            break;
        default:
            break;
    }
}

// The record set's interested handlers follow rt_Handlers only for dynamic-field record sets.
void ApplyRecordSetHandlers(const cfg::CRecordSet& config, CRecordSet& data) {
    if (IsTrue(config.Properties(), cfg::CRecordSet::DynFldBased)) {
        CopyConfigPropertyToData(config.Properties(), cfg::CRecordSet::rt_Handlers,
                                 data.Properties(), CRecordSet::prop_InterestedHandlers);
    } else {
        data.Properties().SetPropertyNull(CRecordSet::prop_InterestedHandlers, true);
    }
}

void ApplyRecordHandlers(const cfg::CRecordSet& rs, const cfg::CRecord& config, CRecord& data) {
    if (IsTrue(rs.Properties(), cfg::CRecordSet::DynRecdBased) ||
        !config.Properties().IsPropertyNull(cfg::CRecord::rt_Handlers)) {
        CopyConfigPropertyToData(config.Properties(), cfg::CRecord::rt_Handlers, data.Properties(),
                                 CRecord::prop_InterestedHandlers);
    } else {
        data.Properties().SetPropertyArray(CRecord::prop_InterestedHandlers, nullptr, 0, true);
    }
}

void ApplyFieldHandlers(const cfg::CRecordSet& rs, const cfg::CField& config, CFieldDef& data) {
    if (!config.Properties().IsPropertyNull(cfg::CField::rt_Handlers)) {
        CopyConfigPropertyToData(config.Properties(), cfg::CField::rt_Handlers, data.Properties(),
                                 CFieldDef::prop_InterestedHandlers);
    } else if (IsTrue(rs.Properties(), cfg::CRecordSet::DynFldBased)) {
        data.Properties().SetPropertyNull(CFieldDef::prop_InterestedHandlers, true);
    } else {
        data.Properties().SetPropertyArray(CFieldDef::prop_InterestedHandlers, nullptr, 0, true);
    }
}

void CopyFieldProperty(const cfg::CRecordSet& rs, const cfg::CField& config, CFieldDef& data,
                       unsigned int id) {
    const cfg::CField::PropertySet& from = config.Properties();
    CFieldDef::PropertySet& to = data.Properties();
    switch (id) {
        case cfg::CField::Length:
            CopyConfigPropertyToData(from, id, to, CFieldDef::prop_Length);
            break;
        case cfg::CField::Contributed:
            CopyConfigPropertyToData(from, id, to, CFieldDef::prop_Contributed);
            break;
        case cfg::CField::Calculated:
            CopyConfigPropertyToData(from, id, to, CFieldDef::prop_Calculated);
            break;
        case cfg::CField::rt_OutputFormatting:
            CopyConfigPropertyToData(from, id, to, CFieldDef::prop_OutputFormatting);
            break;
        case cfg::CField::rt_Handlers:
            ApplyFieldHandlers(rs, config, data);
            break;
        default:
            break;
    }
}

// Whether a field definition name is a row 1..height of the page.
bool IsPageRowName(const std::string& name, std::int32_t height) {
    const std::string& prefix = nvlconst::GetHandlerPageRowFieldPrefix();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const long long row = std::strtoll(name.c_str() + prefix.size(), nullptr, 10);
    return row >= 1 && row <= height;
}

}  // namespace

CConfigDataSync::CConfigDataSync(nvlcfg::CConfig& config, CData& data, bool build)
    : m_config(config), m_data(data) {
    if (build) {
        nvlcfg::CConfigEnumParams params(*this);
        params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
        m_config.Enumerate(params);
        BuildPageRowInterestedHandlers();
    }
    m_config.GetChangeNotifier().Register(*this);
}

CConfigDataSync::~CConfigDataSync() {
    m_config.GetChangeNotifier().Deregister(*this);
}

CHandler& CConfigDataSync::DataHandler(const std::string& name) {
    return m_data.Handlers().GetByName(name);
}

CRecordSet& CConfigDataSync::DataRecordSet(const std::string& handler,
                                           const std::string& recordSet) {
    return DataHandler(handler).RecordSets().GetByName(recordSet);
}

void CConfigDataSync::CreatePageRows(std::int32_t width, std::int32_t height,
                                     CRecordSet& recordSet) {
    std::vector<std::string> dropped;
    recordSet.FieldDefs().ForEachItem([&](CFieldDef& def) {
        if (!IsPageRowName(def.GetName(), height)) dropped.push_back(def.GetName());
    });
    for (const std::string& name : dropped) recordSet.FieldDefs().Remove(name);
    std::size_t added = 0;
    std::string name;
    for (std::int32_t row = 1; row <= height; ++row) {
        nvlconst::BuildHandlerPageRowFieldName(row, name);
        CFieldDef* def = recordSet.FieldDefs().FindByName(name);
        if (def == nullptr) {
            def = &recordSet.FieldDefs().Add(name);
            ++added;
        }
        CFieldDef::PropertySet& props = def->Properties();
        props.SetPropertyLong(CFieldDef::prop_Length, width, true);
        props.SetPropertyBool(CFieldDef::prop_PadToLength, true, true);
        props.SetPropertyLong(CFieldDef::prop_Row, row, true);
        props.SetPropertyBool(CFieldDef::prop_Contributed, true, true);
        props.SetPropertyBool(CFieldDef::prop_Calculated, false, true);
    }
    if (!dropped.empty() || added != 0) {
        btl::LogMsg("Created page row fields for record set [%s] (%zu dropped, %zu added)",
                    recordSet.GetName().c_str(), dropped.size(), added);
    }
}

void CConfigDataSync::CreatePageRows(const nvlcfg::CRecordSet& config, CRecordSet& data) {
    CreatePageRows(config.Properties().GetPropertyLong(nvlcfg::CRecordSet::rt_PageWidth),
                   config.Properties().GetPropertyLong(nvlcfg::CRecordSet::rt_PageHeight), data);
}

void CConfigDataSync::BuildPageRowInterestedHandlers() {
    m_data.Handlers().ForEachItem([&](CHandler& handler) {
        handler.RecordSets().ForEachItem([&](CRecordSet& rs) {
            const CRecordSet::PropertySet& props = rs.Properties();
            if (props.IsPropertyNull(CRecordSet::prop_PageBased) ||
                !props.GetPropertyBool(CRecordSet::prop_PageBased)) {
                return;
            }
            const nvlcfg::CRecordSet* config = m_config.Handlers()
                                                   .GetByName(handler.GetName())
                                                   .RecordSets()
                                                   .FindByName(rs.GetName());
            if (config == nullptr) return;
            rs.FieldDefs().ForEachItem([&](CFieldDef& def) {
                if (def.Properties().IsPropertyNull(CFieldDef::prop_Row)) return;
                const std::int32_t row = def.Properties().GetPropertyLong(CFieldDef::prop_Row);
                std::set<std::int32_t> ids;
                bool outputFormatting = false;
                config->Fields().ForEachItem([&](const nvlcfg::CField& field) {
                    const nvlcfg::CField::PropertySet& f = field.Properties();
                    if (f.IsPropertyNull(nvlcfg::CField::Row) ||
                        f.GetPropertyLong(nvlcfg::CField::Row) != row) {
                        return;
                    }
                    if (!f.IsPropertyNull(nvlcfg::CField::rt_Handlers)) {
                        std::uint64_t count = 0;
                        const std::int32_t* values =
                            f.GetPropertyArray(nvlcfg::CField::rt_Handlers, count);
                        ids.insert(values, values + count);
                    }
                    if (!f.IsPropertyNull(nvlcfg::CField::rt_OutputFormatting) &&
                        f.GetPropertyBool(nvlcfg::CField::rt_OutputFormatting)) {
                        outputFormatting = true;
                    }
                });
                const std::vector<std::int32_t> sorted(ids.begin(), ids.end());
                def.Properties().SetPropertyArray(CFieldDef::prop_InterestedHandlers, sorted.data(),
                                                  sorted.size(), true);
                def.Properties().SetPropertyBool(CFieldDef::prop_OutputFormatting, outputFormatting,
                                                 true);
            });
        });
    });
}

// Build

void CConfigDataSync::OnEnumHandler(const nvlcfg::CHandler& handler) {
    CHandler& data = m_data.Handlers().Add(handler.GetName());
    for (unsigned int id :
         {nvlcfg::CHandler::Partition, nvlcfg::CHandler::Comment, nvlcfg::CHandler::rt_Type,
          nvlcfg::CHandler::Class, nvlcfg::CHandler::DelayedPageImages}) {
        CopyHandlerProperty(handler, data, id, true);
    }
}

void CConfigDataSync::OnEnumRecordSet(const nvlcfg::CHandler& handler,
                                      const nvlcfg::CRecordSet& recordSet) {
    CRecordSet& data = DataHandler(handler.GetName()).RecordSets().Add(recordSet.GetName());
    const nvlcfg::CRecordSet::PropertySet& from = recordSet.Properties();
    CRecordSet::PropertySet& to = data.Properties();
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::Partition, to, CRecordSet::prop_Partition);
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::Comment, to, CRecordSet::prop_Comment);
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::PageBased, to, CRecordSet::prop_PageBased);
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::DynRecdBased, to,
                             CRecordSet::prop_DynamicRecords);
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::MaxDynRecs, to,
                             CRecordSet::prop_MaxDynamicRecords);
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::DynFldBased, to,
                             CRecordSet::prop_DynamicFields);
    CopyConfigPropertyToData(from, nvlcfg::CRecordSet::rt_Handlers, to,
                             CRecordSet::prop_InterestedHandlers);
    if (IsPageBased(recordSet)) CreatePageRows(recordSet, data);
}

void CConfigDataSync::OnEnumRecord(const nvlcfg::CHandler& handler,
                                   const nvlcfg::CRecordSet& recordSet,
                                   const nvlcfg::CRecord& record) {
    CRecord& data =
        DataRecordSet(handler.GetName(), recordSet.GetName()).Records().Add(record.GetName());
    ApplyRecordHandlers(recordSet, record, data);
}

void CConfigDataSync::OnEnumField(const nvlcfg::CHandler& handler,
                                  const nvlcfg::CRecordSet& recordSet,
                                  const nvlcfg::CField& field) {
    if (IsPageBased(recordSet)) return;
    CFieldDef& data =
        DataRecordSet(handler.GetName(), recordSet.GetName()).FieldDefs().Add(field.GetName());
    for (unsigned int id :
         {nvlcfg::CField::Length, nvlcfg::CField::Contributed, nvlcfg::CField::Calculated,
          nvlcfg::CField::rt_OutputFormatting, nvlcfg::CField::rt_Handlers}) {
        CopyFieldProperty(recordSet, field, data, id);
    }
}

// Changes

void CConfigDataSync::OnHandlerAdd(const nvlcfg::CHandler& handler) {
    m_data.Handlers().Add(handler.GetName());
}

void CConfigDataSync::OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) {
    CopyHandlerProperty(handler, DataHandler(handler.GetName()), id, false);
}

void CConfigDataSync::OnHandlerRemove(const nvlcfg::CHandler& handler) {
    m_data.Handlers().Remove(handler.GetName());
}

void CConfigDataSync::OnHandlerRename(const nvlcfg::CHandler& handler, const std::string& oldName) {
    m_data.Handlers().Rename(oldName, handler.GetName());
}

void CConfigDataSync::OnRecordSetAdd(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet) {
    DataHandler(handler.GetName()).RecordSets().Add(recordSet.GetName());
}

void CConfigDataSync::OnRecordSetEdit(const nvlcfg::CHandler& handler,
                                      const nvlcfg::CRecordSet& recordSet,
                                      nvlcfg::CRecordSet::PropIds id) {
    CRecordSet& data = DataRecordSet(handler.GetName(), recordSet.GetName());
    const nvlcfg::CRecordSet::PropertySet& from = recordSet.Properties();
    CRecordSet::PropertySet& to = data.Properties();
    bool pageRows = false;
    switch (id) {
        case nvlcfg::CRecordSet::Partition:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_Partition);
            break;
        case nvlcfg::CRecordSet::Comment:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_Comment);
            break;
        case nvlcfg::CRecordSet::PageBased:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_PageBased);
            pageRows = true;
            break;
        case nvlcfg::CRecordSet::DynRecdBased:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_DynamicRecords);
            break;
        case nvlcfg::CRecordSet::MaxDynRecs:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_MaxDynamicRecords);
            break;
        case nvlcfg::CRecordSet::DynFldBased:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_DynamicFields);
            ApplyRecordSetHandlers(recordSet, data);
            break;
        case nvlcfg::CRecordSet::rt_Handlers:
            ApplyRecordSetHandlers(recordSet, data);
            break;
        case nvlcfg::CRecordSet::PageBuildBased:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_PageBuildBased);
            pageRows = true;
            break;
        case nvlcfg::CRecordSet::DynamicPage:
            CopyConfigPropertyToData(from, id, to, CRecordSet::prop_DynamicPage);
            break;
        case nvlcfg::CRecordSet::rt_PageWidth:
        case nvlcfg::CRecordSet::rt_PageHeight:
            pageRows = true;
            break;
        default:
            break;
    }
    if (pageRows && IsPageBased(recordSet) &&
        !from.IsPropertyNull(nvlcfg::CRecordSet::rt_PageWidth) &&
        !from.IsPropertyNull(nvlcfg::CRecordSet::rt_PageHeight)) {
        CreatePageRows(recordSet, data);
    }
}

void CConfigDataSync::OnRecordSetRemove(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet) {
    DataHandler(handler.GetName()).RecordSets().Remove(recordSet.GetName());
}

void CConfigDataSync::OnRecordSetRename(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet,
                                        const std::string& oldName) {
    DataHandler(handler.GetName()).RecordSets().Rename(oldName, recordSet.GetName());
}

void CConfigDataSync::OnRecordAdd(const nvlcfg::CHandler& handler,
                                  const nvlcfg::CRecordSet& recordSet,
                                  const nvlcfg::CRecord& record) {
    DataRecordSet(handler.GetName(), recordSet.GetName()).Records().Add(record.GetName());
}

void CConfigDataSync::OnRecordEdit(const nvlcfg::CHandler& handler,
                                   const nvlcfg::CRecordSet& recordSet,
                                   const nvlcfg::CRecord& record, nvlcfg::CRecord::PropIds id) {
    if (id != nvlcfg::CRecord::rt_Handlers) return;
    CRecord& data =
        DataRecordSet(handler.GetName(), recordSet.GetName()).Records().GetByName(record.GetName());
    ApplyRecordHandlers(recordSet, record, data);
}

void CConfigDataSync::OnRecordRemove(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet,
                                     const nvlcfg::CRecord& record) {
    DataRecordSet(handler.GetName(), recordSet.GetName()).Records().Remove(record.GetName());
}

void CConfigDataSync::OnRecordRename(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet,
                                     const nvlcfg::CRecord& record, const std::string& oldName) {
    DataRecordSet(handler.GetName(), recordSet.GetName())
        .Records()
        .Rename(oldName, record.GetName());
}

void CConfigDataSync::OnFieldAdd(const nvlcfg::CHandler& handler,
                                 const nvlcfg::CRecordSet& recordSet, const nvlcfg::CField& field) {
    if (IsPageBased(recordSet)) return;
    DataRecordSet(handler.GetName(), recordSet.GetName()).FieldDefs().Add(field.GetName());
}

void CConfigDataSync::OnFieldEdit(const nvlcfg::CHandler& handler,
                                  const nvlcfg::CRecordSet& recordSet, const nvlcfg::CField& field,
                                  nvlcfg::CField::PropIds id) {
    if (IsPageBased(recordSet)) return;
    CFieldDef& data = DataRecordSet(handler.GetName(), recordSet.GetName())
                          .FieldDefs()
                          .GetByName(field.GetName());
    CopyFieldProperty(recordSet, field, data, id);
}

void CConfigDataSync::OnFieldRemove(const nvlcfg::CHandler& handler,
                                    const nvlcfg::CRecordSet& recordSet,
                                    const nvlcfg::CField& field) {
    if (IsPageBased(recordSet)) return;
    DataRecordSet(handler.GetName(), recordSet.GetName()).FieldDefs().Remove(field.GetName());
}

void CConfigDataSync::OnFieldRename(const nvlcfg::CHandler& handler,
                                    const nvlcfg::CRecordSet& recordSet,
                                    const nvlcfg::CField& field, const std::string& oldName) {
    if (IsPageBased(recordSet)) return;
    DataRecordSet(handler.GetName(), recordSet.GetName())
        .FieldDefs()
        .Rename(oldName, field.GetName());
}

void CConfigDataSync::OnConfigXactComplete(const nvlcfg::CConfig&) {
    BuildPageRowInterestedHandlers();
}

}  // namespace nvldata
