#pragma once

// nvlhand::CFullTickManager: the full-tick settings of a handler (every update of a record is
// queued and sent rather than conflated), copied from the handler's "FullTick" configuration
// property on each Reconfigure. Not enabled until the first Reconfigure that finds the
// property. Only Reconfigure can fail, and it logs rather than throws.
//
// Threads: the handler's event-loop thread.

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {
class CHandler;
}
namespace nvldata {
class CHandler;
}

namespace nvlhand {
class CHandlerBase;

class CFullTickManager {
public:
    explicit CFullTickManager(const CHandlerBase* base);
    ~CFullTickManager();
    CFullTickManager(const CFullTickManager&) = delete;
    CFullTickManager& operator=(const CFullTickManager&) = delete;

    // Takes over the handler's "FullTick" property (23) when it is not null and mirrors the
    // mode into the data-model handler's pid_FullTick property.
    void Reconfigure(const nvlcfg::CHandler& config, nvldata::CHandler& handler);

    bool IsEnabled() const;
    std::uint64_t GetMaximumQueueLength() const;
    bool NeedPopulateUpdateTypeField() const;
    std::string GetUpdateTypeFieldName() const { return "UPDATE_EVENT_TYPE"; }

private:
    struct Settings {
        bool fullTickMode = false;
        bool populateUpdateTypeField = false;
        std::uint64_t maximumQueueLength = 0;
    };

    const CHandlerBase* m_base;
    std::unique_ptr<Settings> m_settings;
};

}  // namespace nvlhand
