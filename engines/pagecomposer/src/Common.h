#pragma once

// Shared helpers of the engine and the sink interfaces through which its parts reach the
// engine's implementation object.

#include "PageComposer/PageComposer.h"

#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nvlcfg {
class CRecordSet;
}

namespace nvl::pagebuilder {

class IRegion;
struct AreaTemplate;
using AreaChain = std::vector<AreaTemplate>;
using AreaChains = std::vector<AreaChain>;
using PageRecords = std::vector<nvldata::CRecord*>;

// Throws nvlcmn::CNotFoundException for a name no record set has.
nvldata::CRecordSet& FindRecordSetByName(nvldata::CHandler& handler, const std::string& name);
// False when null; CUnknownPropId / CIncorrectPropType pass through.
bool GetRecordSetFlag(const nvldata::CRecordSet& recordSet, std::uint32_t propertyId);
const nvldata::CFieldDef& GetFieldDef(const nvldata::CField& field);
// The page record's field for `row` ("ROW%02d"), or null.
nvldata::CField* GetPageRowField(nvldata::CRecord& pageRecord, std::int32_t row);
// A page-builder record set of the data model, and a record set of static records.
bool IsPageBuilderDataRecordSet(const nvldata::CRecordSet& recordSet);
bool IsStaticDataRecordSet(const nvldata::CRecordSet& recordSet);

class IRegionSink {
public:
    virtual void AddRegion(const std::shared_ptr<IRegion>& region) = 0;
    virtual void RemoveRegion(const std::shared_ptr<IRegion>& region) = 0;
    virtual void QueueText(nvldata::CField& rowField, const nvldata::CValue& value,
                           std::uint32_t startColumn, bool timeStamp) = 0;
    virtual bool IsRecordQueuePending(const nvldata::CRecord& pageRecord) = 0;
    virtual void SendInitialUpdates() = 0;

protected:
    ~IRegionSink() = default;
};

class IConfigBuilderSink {
public:
    virtual void OnRecordSetAreas(nvldata::CRecordSet& recordSet, const PageRecords& pages,
                                  const AreaChains& chains) = 0;
    virtual void OnPageAreas(nvldata::CRecord& pageRecord, const AreaChains& chains) = 0;
    virtual void OnRecordSetSettings(nvldata::CRecordSet& recordSet,
                                     const RecordSetSettings& settings, std::int32_t pageType) = 0;

protected:
    ~IConfigBuilderSink() = default;
};

class IConfigWatcherSink {
public:
    virtual void ClearRecordSet(const std::string& name) = 0;
    virtual void RebuildRecordSet(const nvlcfg::CRecordSet& recordSet) = 0;

protected:
    ~IConfigWatcherSink() = default;
};

class IDataWatcherSink {
public:
    virtual void OnSourceValue(const nvldata::CRecord& record, const nvldata::CFieldDef& fieldDef,
                               const nvldata::CValue& value) = 0;
    virtual void OnSourceRecordRemoved(const nvldata::CRecord& record) = 0;
    virtual void OnSourceFieldDefRemoved(const nvldata::CFieldDef& fieldDef) = 0;
    virtual void OnPageRecordSetRemoved(const nvldata::CRecordSet& recordSet) = 0;
    virtual void OnPageRecordRemoved(const nvldata::CRecord& record) = 0;
    virtual void OnPageFieldDefRemoved(const nvldata::CFieldDef& fieldDef) = 0;

protected:
    ~IDataWatcherSink() = default;
};

class IUpdateQueueSink {
public:
    virtual void OnPageReady(nvldata::CRecord& pageRecord) = 0;
    virtual void OnTimeStamp(nvldata::CRecord& pageRecord) = 0;

protected:
    ~IUpdateQueueSink() = default;
};

}  // namespace nvl::pagebuilder
