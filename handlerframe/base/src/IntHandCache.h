#pragma once

// nvlhand::impl::CIntHandCache: the IDs of the handlers interested in at least one record set
// of this handler, built from the data model on the first question after it was invalidated.
// A build that fails is logged and answered "not interested"; the next question builds again.
//
// Threads: the handler's event-loop thread.

#include <cstdint>
#include <set>
#include <string>

namespace nvldata {
class CData;
}

namespace nvlhand::impl {

class CIntHandCache {
public:
    // `data` must outlive the cache; `handlerName` names this handler in it.
    CIntHandCache(const nvldata::CData& data, std::string handlerName)
        : m_data(data), m_handlerName(std::move(handlerName)) {}

    // Builds the set when needed; false when the build fails.
    bool IsInterested(std::int32_t handlerId);
    // The interested handlers changed (a handler list of a record set, record or field
    // definition was edited).
    void Invalidate() { m_built = false; }
    bool IsBuilt() const { return m_built; }

private:
    bool Build();

    const nvldata::CData& m_data;
    std::string m_handlerName;
    std::set<std::int32_t> m_handlers;
    bool m_built = false;
};

}  // namespace nvlhand::impl
