// Property questions, symbol lists and chain record sets of the handler helpers.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/ChainInfo.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <set>
#include <vector>

namespace nvlhand {

namespace {

template <class Set>
bool AllSpecified(const Set& props, std::initializer_list<unsigned int> ids) {
    return std::all_of(ids.begin(), ids.end(),
                       [&](unsigned int id) { return !props.IsPropertyNull(id); });
}

bool In(unsigned int id, std::initializer_list<unsigned int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::int32_t DynamicRecordLimit(const nvldata::CRecordSet& recordSet) {
    const auto& props = recordSet.Properties();
    if (props.IsPropertyNull(nvldata::CRecordSet::prop_MaxDynamicRecords)) return 0;
    return props.GetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords);
}

bool IsFull(const nvldata::CRecordSet& recordSet, std::int32_t limit) {
    return limit != 0 &&
           static_cast<std::int64_t>(recordSet.Records().GetCount()) >= std::int64_t{limit};
}

nvldata::CData& DataOf(nvldata::CRecordSet& recordSet) {
    return recordSet.Records().GetRoot();
}

const nvldata::CFieldDef* FindFieldDef(const nvldata::CRecordSet& recordSet, const char* name,
                                       const char* what) {
    const nvldata::CFieldDef* def = recordSet.FieldDefs().FindByName(name);
    if (def == nullptr)
        btl::LogWarn("Record set [%s] has no field [%s] so %s cannot be populated",
                     recordSet.GetName().c_str(), name, what);
    return def;
}

}  // namespace

bool IsHandlerSpecified(const nvlcfg::CHandler& handler, unsigned int propId) {
    using H = nvlcfg::CHandler;
    const std::initializer_list<unsigned int> ids = {H::rt_Type, H::Class, H::PrivCfg};
    return In(propId, ids) && AllSpecified(handler.Properties(), ids);
}

bool IsRecordSetSpecified(const nvlcfg::CRecordSet& recordSet, unsigned int propId) {
    using R = nvlcfg::CRecordSet;
    const std::initializer_list<unsigned int> base = {R::PageBased, R::DynRecdBased, R::PrivCfg};
    const std::initializer_list<unsigned int> page = {
        R::PageType, R::rt_PageWidth, R::rt_PageHeight, R::PageFormatting, R::PageBuildBased};
    const std::initializer_list<unsigned int> dynamic = {R::MaxDynRecs, R::PageStripping,
                                                         R::ChainFileImport, R::Residual};
    const auto& props = recordSet.Properties();
    if (!In(propId, base) && !In(propId, page) && !In(propId, dynamic)) return false;
    if (!AllSpecified(props, base)) return false;
    const bool pageBased = props.GetPropertyBool(R::PageBased);
    const bool dynamicBased = props.GetPropertyBool(R::DynRecdBased);
    if (pageBased && !AllSpecified(props, page)) return false;
    if (dynamicBased && !AllSpecified(props, dynamic)) return false;
    return In(propId, base) || (pageBased && In(propId, page)) ||
           (dynamicBased && In(propId, dynamic));
}

bool IsRecordSetSpecified(const nvldata::CRecordSet& recordSet, unsigned int propId) {
    using R = nvldata::CRecordSet;
    const std::initializer_list<unsigned int> ids = {
        R::prop_PageBased,         R::prop_DynamicRecords,      R::prop_UsesPageFormatting,
        R::prop_UsesPageStripping, R::prop_UsesChainFileImport, R::prop_UsesResidual};
    return In(propId, ids) && AllSpecified(recordSet.Properties(), ids);
}

void UpdateSymbolListRecordSet(nvldata::CRecordSet& recordSet, const std::list<std::string>& remove,
                               const std::list<std::string>& add) {
    nvldata::CScopedDataXact xact(DataOf(recordSet), nvldata::CDataXactInfo::type_DataUpdate);
    const std::int32_t limit = DynamicRecordLimit(recordSet);
    for (const std::string& name : remove)
        if (recordSet.Records().FindByName(name) != nullptr) recordSet.Records().Remove(name);
    int rejected = 0;
    for (const std::string& name : add) {
        if (recordSet.Records().FindByName(name) != nullptr) continue;
        if (IsFull(recordSet, limit)) {
            ++rejected;
            continue;
        }
        recordSet.Records().Add(name);
    }
    if (rejected != 0)
        btl::LogErr(
            "%d records could not be added to record set [%s] as the maximum configured number "
            "of dynamic records (%d) has been reached.",
            rejected, recordSet.GetName().c_str(), limit);
}

void ResyncChainRecordSet(nvldata::CRecordSet& recordSet, const std::list<std::string>& chain,
                          const ChainConfig* config, CChainInfo* info) {
    nvldata::CScopedDataXact xact(DataOf(recordSet), nvldata::CDataXactInfo::type_DataResync);
    if (info != nullptr) {
        info->SetNRecords(0);
        info->SetNDuplicateRecords(0);
        info->SetNDropRecords(0);
        info->SetNAddRecords(0);
        info->SetError(CChainInfo::eDuplicateEntry, false);
    }
    const std::set<std::string> distinct(chain.begin(), chain.end());
    if (info != nullptr) {
        info->SetNRecords(chain.size());
        info->SetNDuplicateRecords(chain.size() - distinct.size());
    }

    std::vector<std::string> dropped;
    recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
        if (distinct.count(record.GetName()) == 0) dropped.push_back(record.GetName());
    });
    if (info != nullptr) info->SetNDropRecords(dropped.size());
    for (const std::string& name : dropped) recordSet.Records().Remove(name);

    const std::int32_t limit = DynamicRecordLimit(recordSet);

    const bool withIndex = config != nullptr && config->populateDynRecIndex;
    const bool withPage = config != nullptr && config->firstPage > 0 && config->rowsPerPage > 0;
    const nvldata::CFieldDef* indexDef =
        withIndex ? FindFieldDef(recordSet, "DYN_REC_INDEX", "dynamic record index") : nullptr;
    const nvldata::CFieldDef* pageDef =
        withPage ? FindFieldDef(recordSet, "ABSOLUTE_PAGE", "absolute page") : nullptr;
    const nvldata::CFieldDef* rowDef =
        withPage ? FindFieldDef(recordSet, "ABSOLUTE_ROW", "absolute row") : nullptr;
    const bool numbering = withIndex || withPage;

    int rejected = 0;
    std::uint64_t added = 0;
    std::int32_t n = 0;
    for (const std::string& name : chain) {
        nvldata::CRecord* record = recordSet.Records().FindByName(name);
        if (record == nullptr) {
            if (IsFull(recordSet, limit)) {
                ++rejected;
                continue;
            }
            record = &recordSet.Records().Add(name);
            ++added;
        }
        if (!numbering) continue;
        ++n;
        try {
            if (indexDef != nullptr) record->GetField(*indexDef).SetValueLong(1, n);
            if (pageDef != nullptr)
                record->GetField(*pageDef).SetValueLong(
                    1, config->firstPage + (n - 1) / config->rowsPerPage);
            if (rowDef != nullptr)
                record->GetField(*rowDef).SetValueLong(
                    1, config->firstRow + (n - 1) % config->rowsPerPage);
        } catch (const std::exception& e) {
            btl::LogErr("Numbering of record set [%s] record [%s] failed - %s",
                        recordSet.GetName().c_str(), name.c_str(), e.what());
            if (info != nullptr) info->SetError(CChainInfo::eOtherError, true);
        }
    }
    if (rejected != 0) {
        btl::LogErr(
            "%d records could not be added to record set [%s] as the maximum configured number "
            "of dynamic records (%d) has been reached.  The chain contains %d records.",
            rejected, recordSet.GetName().c_str(), limit, static_cast<int>(chain.size()));
        if (info != nullptr) info->SetError(CChainInfo::eOtherError, true);
    }
    if (info != nullptr) {
        info->SetNAddRecords(added);
        info->SetLastSnapTime(static_cast<std::int64_t>(std::time(nullptr)));
        if (info->GetNDuplicateRecords() != 0) info->SetError(CChainInfo::eDuplicateEntry, true);
        if (info->GetCStatus() == CChainInfo::eCleared) info->SetCStatus(CChainInfo::eOK);
    }
}

}  // namespace nvlhand
