// The fault-tolerance settings that the System Manager runs with, read and written for a
// Configuration Tool, and the identification exchange with the partner server. The running
// server never changes its own role from these settings: the System Manager reads them.

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigServerPairCodecs.h>

#include "ActiveConfiguration.h"
#include "ServerState.h"
#include "StatusController.h"
#include "WorkItems.h"

namespace {

constexpr int32_t c_failureReadFtolSettings = 14;
constexpr int32_t c_failureApplyFtolSettings = 15;
constexpr uint32_t c_defaultTimeoutSeconds = 30;

// What this server answers when its partner asks who it is: the same 25 characters on every
// server.
constexpr char c_serverIdentity[] = "Plexaro Config Server 4.0";
static_assert(sizeof(c_serverIdentity) == 26, "the identity text has 25 characters");

void Fail(const CGuiReply& reply, int32_t code, const char* text) {
    if (reply.codec == nullptr) return;
    reply.codec->Failure(static_cast<int32_t>(reply.requestId),
                         static_cast<nvlcfg::EditorFailureCode>(code), text);
}

}  // namespace

void CActiveConfiguration::ReadFaultToleranceSettings(const CGuiReply& reply) {
    try {
        const btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        bool enabled = false;
        bool primary = true;
        std::string partner;
        uint32_t timeout = c_defaultTimeoutSeconds;
        bool componentFailover = false;
        key.ReadBool(enabled, "FaultTolerant");
        key.ReadBool(primary, "FaultTolerantPrimary");
        key.ReadString(partner, "FaultTolerantPartner");
        key.ReadDWORD(timeout, "FaultTolerantTimeoutSeconds");
        key.ReadBool(componentFailover, "IsComponentFailoverEnabled");
        const std::string localServer = nvlconst::GetLocalServerName();
        if (reply.codec == nullptr) return;
        reply.codec->FtolSettings(static_cast<int32_t>(reply.requestId), enabled, primary,
                                  localServer, partner, static_cast<int32_t>(timeout),
                                  componentFailover);
    } catch (const btl::RegException& e) {
        btl::LogErr("Error reading fault tolerance settings [%s].", e.what());
        Fail(reply, c_failureReadFtolSettings, "Error reading fault tolerance settings.");
    }
}

void CActiveConfiguration::ApplyFaultToleranceSettings(const CWorkItemApplyFtolSettings& item) {
    btl::LogInfo(
        "Setting Ftol settings to:\nEnabled: [%d]\nPrimary: [%d]\n  Local: [%s]\nPartner: "
        "[%s]\nTimeout: [%d]\n",
        item.enabled != 0 ? 1 : 0, item.primary != 0 ? 1 : 0, item.localServerName.c_str(),
        item.partnerAddress.c_str(), static_cast<int32_t>(item.timeoutSeconds));
    try {
        // "IsComponentFailoverEnabled" belongs to the System Manager's own tools: left as it is.
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                true);
        key.WriteBool(item.enabled != 0 ? 1 : 0, "FaultTolerant");
        key.WriteBool(item.primary != 0 ? 1 : 0, "FaultTolerantPrimary");
        key.WriteString(item.localServerName, "LocalServerName");
        key.WriteString(item.partnerAddress, "FaultTolerantPartner");
        key.WriteDWORD(item.timeoutSeconds, "FaultTolerantTimeoutSeconds");
    } catch (const btl::RegException& e) {
        btl::LogErr("Error updating fault tolerance settings [%s].", e.what());
        Fail(item.reply, c_failureApplyFtolSettings, "Error updating fault tolerance settings.");
        return;
    }
    if (item.reply.codec != nullptr)
        item.reply.codec->FtolSettingsUpdated(static_cast<int32_t>(item.reply.requestId));
    statusController_->SendFtolSettingsUpdated();
}

void CActiveConfiguration::AnswerServerInfoRequest(const std::string& received) {
    btl::LogInfo("ProcessItem: ActionFtolRequestServerInfo: received self server info is [%s].",
                 received.c_str());
    nvlcfg::CConfigServerFtolCodec* partner = CServerState::Instance().GetPartnerCodec();
    if (partner != nullptr) partner->FtolSendServerInfo(c_serverIdentity);
}

void CActiveConfiguration::OnPartnerServerInfo(const std::string& received) {
    btl::LogInfo("ProcessItem: ActionFtolServerInfo: received server info is [%s].",
                 received.c_str());
    nvlcfg::CConfigServerFtolCodec* partner = CServerState::Instance().GetPartnerCodec();
    if (partner != nullptr) partner->FtolAckServerInfo();
}
