// The mapping engine: the local and source sides, and the replay that joins them after a
// rebuild.

#include <HandlerFrame/MpgEngine.h>
#include <HandlerFrame/MpgSourceRecordSets.h>

#include "MpgLocalRecordSets.h"

#include <PlexaroCore/DataXactInfo.h>

namespace nvlhand::impl::mpg {

CMpgEngine::CMpgEngine(nvlcfg::CConfig& config, nvldata::CData& data, std::uint64_t layer,
                       bool softRemoval)
    : m_source(std::make_unique<CMpgSourceRecordSets>()) {
    m_local = std::make_unique<CMpgLocalRecordSets>(config, data, layer, softRemoval);
    m_local->SetReplayHook([this, &data](const std::string& handler, const std::string& set) {
        // Joins the transaction in progress, or opens one of its own.
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_ConfigChange);
        m_source->Replay(handler, set);
    });
}

CMpgEngine::~CMpgEngine() {
    // The local side leaves its subscriptions first, so the source side may forget its sources.
    m_local.reset();
    m_source.reset();
}

void CMpgEngine::ApplyXact(std::int32_t sourceHandlerId, nvldata::CDataXactInfo::EXactType type,
                           const nvldata::CDataXact& xact) {
    m_source->ApplyXact(sourceHandlerId, type, xact);
}

void CMpgEngine::OnTick() { m_local->OnTick(); }

bool CMpgEngine::LookupSourceRecord(const std::string& recordSet, const std::string& sourceName,
                                    const std::string& recordName,
                                    std::string& sourceRecord) const {
    CMpgLocalRecordSet* local = m_local->Find(recordSet);
    return local != nullptr && local->LookupSourceRecord(sourceName, recordName, sourceRecord);
}

}  // namespace nvlhand::impl::mpg
