#include "Common.h"

#include "PageComposer/AreaLookup.h"

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <PlexaroCore/Handler.h>

#include <Brantel/BTLStringUtils.h>

#include <exception>

namespace nvl::pagebuilder {

std::string ToString(const RecordSetSettings& settings) {
    std::string out;
    btl::FormatString(out, "Startup delay [%ds], Update interval [%ds], Allow Partial [%s]",
                      static_cast<int>(settings.startupDelay_s),
                      static_cast<int>(settings.updateInterval_s),
                      settings.allowPartial ? "Y" : "N");
    return out;
}

nvldata::CRecordSet& FindRecordSetByName(nvldata::CHandler& handler, const std::string& name) {
    return handler.RecordSets().GetByName(name);
}

bool GetRecordSetFlag(const nvldata::CRecordSet& recordSet, std::uint32_t propertyId) {
    const auto& props = recordSet.Properties();
    if (props.IsPropertyNull(propertyId)) return false;
    return props.GetPropertyBool(propertyId);
}

const nvldata::CFieldDef& GetFieldDef(const nvldata::CField& field) {
    return field.GetFieldDef();
}

nvldata::CField* GetPageRowField(nvldata::CRecord& pageRecord, std::int32_t row) {
    std::string name;
    nvlconst::BuildHandlerPageRowFieldName(row, name);
    try {
        return &pageRecord.GetField(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The page-builder mark of a data record set is its PageBuildBased property, copied from the
// configuration's "pagebuildbased".
bool IsPageBuilderDataRecordSet(const nvldata::CRecordSet& recordSet) {
    return GetRecordSetFlag(recordSet, nvldata::CRecordSet::prop_PageBuildBased);
}

bool IsStaticDataRecordSet(const nvldata::CRecordSet& recordSet) {
    return !GetRecordSetFlag(recordSet, nvldata::CRecordSet::prop_DynamicRecords) &&
           !GetRecordSetFlag(recordSet, nvldata::CRecordSet::prop_DynamicFields) &&
           !IsPageBuilderDataRecordSet(recordSet);
}

namespace {

template <class It>
It FindById(It begin, It end, std::int32_t id) {
    for (It it = begin; it != end; ++it)
        if (it->id == id) return it;
    return end;
}

template <class It>
It FindByLink(It begin, It end, std::int32_t link) {
    if (link == -1) return end;
    for (It it = begin; it != end; ++it)
        if (it->link == link) return it;
    return end;
}

}  // namespace

DynamicAreas::iterator FindAreaById(DynamicAreas& areas, std::int32_t id) {
    return FindById(areas.begin(), areas.end(), id);
}
DynamicAreas::const_iterator FindAreaById(const DynamicAreas& areas, std::int32_t id) {
    return FindById(areas.begin(), areas.end(), id);
}
DynamicAreas::iterator FindAreaByLink(DynamicAreas& areas, std::int32_t link) {
    return FindByLink(areas.begin(), areas.end(), link);
}
DynamicAreas::const_iterator FindAreaByLink(const DynamicAreas& areas, std::int32_t link) {
    return FindByLink(areas.begin(), areas.end(), link);
}

}  // namespace nvl::pagebuilder
