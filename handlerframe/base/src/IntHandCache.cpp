#include "IntHandCache.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <exception>

namespace nvlhand::impl {

bool CIntHandCache::Build() {
    try {
        std::set<std::int32_t> handlers;
        const nvldata::CHandler& handler = m_data.Handlers().GetByName(m_handlerName);
        handler.RecordSets().ForEachItem([&handlers](const nvldata::CRecordSet& recordSet) {
            const std::set<std::int32_t>& ids = recordSet.GetIntHands();
            handlers.insert(ids.begin(), ids.end());
        });
        m_handlers.swap(handlers);
        m_built = true;
    } catch (const std::exception& error) {
        btl::LogErr("Failed to build interested handlers cache (%s)", error.what());
    }
    return m_built;
}

bool CIntHandCache::IsInterested(std::int32_t handlerId) {
    if (!m_built && !Build()) return false;
    return m_handlers.count(handlerId) != 0;
}

}  // namespace nvlhand::impl
