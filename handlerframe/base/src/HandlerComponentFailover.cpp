#include "HandlerComponentFailover.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/ComponentFailoverProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

constexpr std::size_t c_partnerPipeIndex = 2;
constexpr std::uint64_t c_enabledItemId = 78;
constexpr std::uint64_t c_liveItemId = 79;
constexpr std::uint64_t c_makeLiveItemId = 138;
constexpr std::uint16_t c_makeLiveCommand = 104;

}  // namespace

CHandlerComponentFailover::CHandlerComponentFailover(CHandlerBaseImpl& impl, CHandlerBase& base)
    : m_impl(impl),
      m_base(base),
      m_logic(*this, impl.GetFtolSettings().IsPrimary(), impl.GetFtolSettings().GetTimeoutSeconds()) {}

std::int64_t CHandlerComponentFailover::NowSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

void CHandlerComponentFailover::Configure(const nvlcfg::CHandler& handler, bool starting) {
    if ((m_impl.GetMode() & CHandlerBase::eModeComponentFailover) == 0) return;
    if (!starting) {
        btl::LogErr("Unable to configure component failover during a dynamic configuration event");
        return;
    }
    if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::ComponentFailover)) return;
    try {
        CComponentFailoverProps props;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, &handler,
                                                              nvlcfg::CHandler::ComponentFailover);
        m_logic.Configure(props.GetConfig().enabled, props.GetConfig().restarts);
    } catch (const std::exception& error) {
        btl::LogErr("Unable to obtain specification. [%s]", error.what());
    }
    m_logic.InitDeadlines(NowSeconds());
}

void CHandlerComponentFailover::Connect(const std::string& handlerName,
                                        const CHandlerFtolSettings& settings,
                                        btl::BTLEventManager& events) {
    if (!m_logic.IsEnabled()) return;
    std::error_code ignored;
    const std::filesystem::path folder =
        std::filesystem::path(nvlconst::GetFileLocationHandlers()) / handlerName;
    std::filesystem::create_directories(folder, ignored);
    m_logic.ReadRestartFile((folder / nvlconst::GetComponentFailoverFileName()).string());

    btl::BTLIpcAddress address;
    const bool pipes = settings.IsFaultTolerant() &&
                       (m_impl.GetMode() & CHandlerBase::eModeFtolPipes) != 0 &&
                       settings.GetPipeAddress(address, c_partnerPipeIndex);
    if (!pipes) {
        btl::LogWarn("Component failover of handler [%s] has no inter-handler link: the handler "
                     "has no fault-tolerance pipe of index %d",
                     handlerName.c_str(), static_cast<int>(c_partnerPipeIndex));
        return;
    }
    const bool accepts = !settings.IsPrimary();
    m_logic.CreatePipe(events, address, accepts,
                       accepts ? CHandlerFTOLPipe::ResolvePartner(settings.GetPartner())
                               : CFTOLPartnerAddresses{});
}

void CHandlerComponentFailover::CreateStatusItems(CHandlerStatusManager& status) {
    using nvlstatus::CStatusDataItem;
    CStatusDataItem* root = status.GetStatusRoot();
    if (root == nullptr || m_status != nullptr) return;
    m_status = &status;
    CStatusDataItem* group = root->GetSubItem(CHandlerStatusManager::c_componentGroupId, true);
    auto add = [&](std::uint64_t id, std::uint16_t metadata, std::uint16_t control,
                   nvlstatus::EStatusItemType type) -> CStatusDataItem* {
        auto* item = new CStatusDataItem(id, metadata, control, type, nvlstatus::posHandlerSubItem,
                                         root, status.GetNotifier());
        if (!root->AddSubItem(item, id)) {
            delete item;
            return nullptr;
        }
        return item;
    };
    if (CStatusDataItem* enabled = add(c_enabledItemId, 127, 0, nvlstatus::Other)) {
        enabled->SetData(m_logic.IsEnabled(), false);
        if (group != nullptr) group->AddSubItem(enabled);
    }
    if (CStatusDataItem* live = add(c_liveItemId, 60, 0, nvlstatus::Other)) {
        live->SetData(m_impl.IsLive(), false);
        if (group != nullptr) group->AddSubItem(live);
    }
    if (!m_impl.IsLive()) {
        m_makeLiveControl = add(c_makeLiveItemId, 0, m_logic.IsEnabled() ? c_makeLiveCommand : 0,
                                nvlstatus::ControlOnly);
        if (m_makeLiveControl != nullptr) status.RegisterControl(m_makeLiveControl);
    }
}

void CHandlerComponentFailover::OnTimerTick() {
    if (m_restartRequested) {
        // The Kernel starts the handler again at once on this exit code.
        btl::ShutdownLogging();
        std::fflush(nullptr);
        ::_exit(CComponentFailover::c_restartExitCode);
    }
    const std::int64_t now = NowSeconds();
    m_logic.FTOLHandlerTimer(now);
    m_logic.MaintainRestartsFile(now);
}

bool CHandlerComponentFailover::IsLive() const { return m_impl.IsLive(); }

void CHandlerComponentFailover::SetLive(bool live) { m_impl.SetLive(live); }

void CHandlerComponentFailover::OnBecameLive() { m_impl.ActivateAsPartner(); }

bool CHandlerComponentFailover::CheckHandlerFailover() { return m_base.OnCheckHandlerFailover(); }

void CHandlerComponentFailover::OnLiveStatus(bool live) {
    if (m_status == nullptr) return;
    m_status->EditItem(c_liveItemId, live);
    if (live && m_makeLiveControl != nullptr) {
        // A live handler offers no make-live command.
        m_status->DeregisterControl(m_makeLiveControl);
        m_makeLiveControl = nullptr;
    }
}

void CHandlerComponentFailover::RestartProcess() {
    // Ending at once would close the link with the partner's last bytes unread, and the reset
    // that follows can discard the message just sent: the process ends on the next tick.
    m_restartRequested = true;
}

}  // namespace nvlhand::impl
