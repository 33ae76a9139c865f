#pragma once

// nvlhand::impl::mpg::CMpgEngine: the mapping engine of an output handler. The handler base
// creates one for a handler whose mode includes output, after its configuration and data
// models exist and before the initial configuration is applied, and owns it until shutdown.
//
// What the base calls:
//   - ApplyXact, for every data transaction received from another handler, inside the scoped
//     data transaction of the received type that the base opens on its data model. Exceptions
//     of the data model or of a malformed transaction pass to the caller, which logs them; the
//     engine stays usable for the next transaction.
//   - OnTick, on every periodic tick of the handler.
//   - LookupSourceRecord, for the Status Tool's record-source request.
// Configuration changes need no call: the engine listens to the configuration model and the
// data model it was given (their change notifiers) and follows them on its own, including the
// end of every configuration transaction.
//
// Ownership: the engine refers to the configuration and data models (which must outlive it)
// and owns its local and source record sets. Thread: the handler's event loop only. A handler
// program has one engine at a time.

#include <PlexaroCore/DataXactInfo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {
class CConfig;
}
namespace nvldata {
class CData;
class CDataXact;
}  // namespace nvldata

namespace nvlhand::impl::mpg {

class CMpgLocalRecordSets;
class CMpgSourceRecordSets;

class CMpgEngine {
public:
    // layer: the data layer the engine writes (the input layer, 1). softRemoval: the handler
    // marks removed records deleted instead of removing them (mode option 0x400).
    CMpgEngine(nvlcfg::CConfig& config, nvldata::CData& data, std::uint64_t layer,
               bool softRemoval);
    CMpgEngine(const CMpgEngine&) = delete;
    CMpgEngine& operator=(const CMpgEngine&) = delete;
    ~CMpgEngine();

    // Replays a transaction received from handler `sourceHandlerId` onto the mapped records.
    void ApplyXact(std::int32_t sourceHandlerId, nvldata::CDataXactInfo::EXactType type,
                   const nvldata::CDataXact& xact);
    void OnTick();
    // The source record that local record `recordName` of `recordSet` maps through source
    // `sourceName`; false when there is none.
    bool LookupSourceRecord(const std::string& recordSet, const std::string& sourceName,
                            const std::string& recordName, std::string& sourceRecord) const;

    CMpgLocalRecordSets& GetLocalRecordSets() { return *m_local; }
    CMpgSourceRecordSets& GetSourceRecordSets() { return *m_source; }

private:
    std::unique_ptr<CMpgLocalRecordSets> m_local;
    std::unique_ptr<CMpgSourceRecordSets> m_source;
};

}  // namespace nvlhand::impl::mpg
