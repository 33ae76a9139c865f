#pragma once

// Builds, once, a supervision task and the link endpoints (data, status data, status control
// and, in the Ovrel mode, feedback) for every handler of the first configuration whose handler
// IDs are exactly 0 to count - 1, and owns them until the Kernel ends. A configuration with a
// gap in its IDs (or an ID at or beyond the handler count) is refused with an error: none of
// its handlers starts, and the next configuration is tried again.
//
// Threads: the callbacks run on the configuration link task's thread.

#include <PlexaroCore/Config.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ConfigManager.h"
#include "HandlerEp.h"
#include "HandlerProc.h"

class CHandlerManager : public IConfigLoadedObserver {
public:
    // `pool` is where the tasks go; null leaves them unsubmitted (for tests). `clock` is the
    // supervision tasks' clock. None is owned; the clock must outlive the tasks.
    CHandlerManager(CConfigManager& configManager, thrdpool::CThreadPool* pool,
                    const btl::IClock& clock = btl::SystemClock());
    ~CHandlerManager();

    void SetThreadPool(thrdpool::CThreadPool* pool) { m_pool = pool; }

    void OnConfigLoaded(CConfigManager& subject, uint64_t handlerCount) override;
    // A later configuration: builds the handlers if no configuration was accepted yet.
    void OnConfigReloaded();

    bool IsBuilt() const { return m_built; }
    size_t GetHandlerCount() const { return m_handlers.size(); }

private:
    void Build();

    CConfigManager& m_configManager;
    thrdpool::CThreadPool* m_pool;
    const btl::IClock& m_clock;
    bool m_built = false;
    // Declared after the supervision tasks: destroyed first.
    std::vector<std::unique_ptr<CHandlerProc>> m_handlers;
    std::vector<std::unique_ptr<CHandlerEp>> m_endpoints;
};
