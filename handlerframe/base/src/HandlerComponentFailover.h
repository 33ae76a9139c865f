#pragma once

// The handler base's side of component failover: owns the failover logic and answers its
// questions from the handler (live flag, activation, the handler's own failover check, the
// restart exit). Made by the handler base only when the installation allows component failover
// and runs as a fault-tolerant pair.
//
// Threads: the handler's event-loop thread.

#include "ComponentFailover.h"
#include "HandlerFtolSettings.h"

namespace nvlhand {
class CHandlerBase;
class CHandlerStatusManager;
}
namespace nvlstatus {
class CStatusDataItem;
}

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CHandlerComponentFailover final : public IComponentFailoverHost {
public:
    CHandlerComponentFailover(CHandlerBaseImpl& impl, CHandlerBase& base);

    CComponentFailover& Logic() { return m_logic; }

    // While starting: reads the handler's settings (property 20); a dynamic change is refused.
    void Configure(const nvlcfg::CHandler& handler, bool starting);
    // With the Kernel links: the restart file and the link to the partner.
    void Connect(const std::string& handlerName, const CHandlerFtolSettings& settings,
                 btl::BTLEventManager& events);
    void OnTimerTick();
    // The status items: component failover enabled (78), live (79) in the component status
    // group, and the make-live control (138, command 104 while enabled) until the handler is
    // live.
    void CreateStatusItems(CHandlerStatusManager& status);

    bool IsLive() const override;
    void SetLive(bool live) override;
    void OnBecameLive() override;
    bool CheckHandlerFailover() override;
    void OnLiveStatus(bool live) override;
    void RestartProcess() override;

    static std::int64_t NowSeconds();

private:
    CHandlerBaseImpl& m_impl;
    CHandlerBase& m_base;
    CComponentFailover m_logic;
    bool m_restartRequested = false;
    CHandlerStatusManager* m_status = nullptr;
    nvlstatus::CStatusDataItem* m_makeLiveControl = nullptr;
};

}  // namespace nvlhand::impl
