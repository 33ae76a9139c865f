#include "ConfigThreadLoop.h"

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>

#include "ConfigService.h"
#include "ServerState.h"

namespace {

// At least this long between two attempts to reach the audit server.
constexpr unsigned int c_auditRetryMs = 10000;

void RequestServiceStop() {
    try {
        CServerState::Instance().GetService()->RequestServiceStop();
    } catch (const std::exception& e) {
        btl::LogErr("%s", e.what());
    }
}

}  // namespace

std::unique_ptr<auditsrv::CAuditClientConnector> ConnectToAuditServer(btl::BTLEventManager& em) {
    btl::BTLIpcAddress auditAddress;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(nvlconst::GetAuditServerClientIPC(),
                                                  auditAddress, true)) {
        btl::LogErr("Invalid audit server address [%s]",
                    nvlconst::GetAuditServerClientIPC().c_str());
        return nullptr;
    }
    auto connector = std::make_unique<auditsrv::CAuditClientConnector>(
        "Audit", &em, auditAddress, auditsrv::CAuditClientEndpoint::InitParams{}, nullptr,
        c_auditRetryMs);
    connector->Connect(true);
    return connector;
}

void RunConfigurationLoop(btl::BTLEventManager& em, const char* owner) {
    try {
        em.Run();
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown by eventManager.Run() in %s::Run(): [%s]", owner, e.what());
        RequestServiceStop();
    } catch (...) {
        btl::LogErr("Unhandled exception thrown by eventManager.Run() in %s::Run().", owner);
        RequestServiceStop();
    }
}
