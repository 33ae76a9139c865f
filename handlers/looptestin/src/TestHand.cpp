#include "TestHand.h"

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>

#include <exception>

#include "ChangeLoggers.h"

namespace looptest {

namespace {

// The first pass comes after 1 s (in 100 ns units, relative), then one every 100 ms.
constexpr std::int64_t c_firstPassDue = -10000000;
constexpr std::int32_t c_passPeriod_ms = 100;
constexpr std::int32_t c_ticksPerDynamicRun = 10;

// The partner server as the fault-tolerance settings name it; empty when none is set.
std::string ReadPartnerName() {
    std::string partner;
    try {
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        shell.ReadString(partner, nvlconst::GetShellRegValueFaultTolerantPartner());
    } catch (const std::exception&) {
        partner.clear();
    }
    return partner;
}

}  // namespace

CTESTHand::CTESTHand(std::int32_t mode) : CHandlerBase(mode), m_generatorTimer(false, nullptr) {
    m_commands.SetStatusManager(&GetHandlerStatusManager());
    m_chains = std::make_unique<CTestChains>(*this);
    if (IsOutputHandler()) {
        GetDataModel().GetChangeNotifier().RegisterSchema(CLogAddsAndDrops::Instance());
        m_addsAndDropsRegistered = true;
    }
}

CTESTHand::~CTESTHand() {
    try {
        DestroyDataModel();
        m_chains.reset();
        if (m_addsAndDropsRegistered) {
            GetDataModel().GetChangeNotifier().DeregisterSchema(CLogAddsAndDrops::Instance());
        }
        if (m_updateLoggerRegistered) CUpdateLogger::Instance().Deregister(GetDataModel());
    } catch (...) {
        // Nothing useful is left to do with a failure while the handler goes away.
    }
    m_ftol.reset();
    if (m_timerRegistered) GetEvtMgr().UnregisterObject(&m_generatorTimer);
}

void CTESTHand::OnGetChainConfig(nvldata::CRecordSet&, nvlhand::ChainConfig& config) {
    FillTestChainConfig(config);
}

void CTESTHand::OnStartup() {
    if (IsInputHandler()) {
        GetEvtMgr().RegisterObject(&m_generatorTimer, this);
        m_timerRegistered = true;
        m_generatorTimer.Set(c_firstPassDue, c_passPeriod_ms, false);
    }
    OpenFtolPipe();
    if (IsOutputHandler() && !m_updateLoggerRegistered) {
        CUpdateLogger::Instance().Register(GetDataModel());
        m_updateLoggerRegistered = true;
    }
}

bool CTESTHand::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object != &m_generatorTimer) return false;
    RunGeneratorPass();
    return true;
}

void CTESTHand::RunGeneratorPass() {
    m_updateCounter += 1;
    try {
        InternationalUpdateAll pass(GetDataModel(), GetInputLayer(), m_updateCounter,
                                    m_generatorState);
        pass.Run();
    } catch (const std::exception& error) {
        btl::LogErr("Failed to generate test update - %s", error.what());
    }
}

void CTESTHand::OnTimerTick() {
    if (IsInputHandler()) {
        if (++m_ticks >= c_ticksPerDynamicRun) {
            m_ticks = 0;
            RunDynamicAdds(GetDataModel(), GetHandlerName(), m_shapeState);
        }
        if (nvldata::CHandler* handler = GetHandler()) {
            BuildTestChain(GetDataModel(), *handler, GetInputLayer(), m_shapeState);
        }
    }
    if (m_ftol) m_ftol->OnTimer();
}

void CTESTHand::OnStopRequested(std::uint32_t) {
    m_commands.Clear();
    ShutdownComplete();
}

void CTESTHand::OnCommand(std::uint64_t command, std::uint64_t option,
                          const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                          nvldata::CRecordSet* recordSet, nvldata::CRecord* record) {
    m_commands.OnCommand(static_cast<std::uint16_t>(command), static_cast<std::uint16_t>(option),
                         params, path, recordSet, record);
}

void CTESTHand::OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) {
    CTestCommands::OnSetHandlerControlID(item);
}

void CTESTHand::OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item,
                                        const nvldata::CRecordSet&) {
    CTestCommands::OnSetRecordSetControlID(item);
}

void CTESTHand::OnSetRecordControlID(nvlstatus::CStatusDataItem& item, const nvldata::CRecordSet&,
                                     const nvldata::CRecord&) {
    CTestCommands::OnSetRecordControlID(item);
}

void CTESTHand::OpenFtolPipe() {
    const EFtolMode mode = GetFtolMode();
    if (mode == eFtolNone) return;
    btl::BTLIpcAddress address;
    bool listens = false;
    if (!GetFtolPipeAddress(address, listens, 0)) return;
    CFtolEndpointParams params;
    params.primary = mode == eFtolPrimary;
    if (listens) params.partnerAddresses = ResolveIPv4(ReadPartnerName());
    using Pipe = TClientConnectorOrAcceptor<CFtolEndpoint>;
    m_ftol = std::make_unique<Pipe>(listens ? Pipe::eAcceptor : Pipe::eConnector, "Ftol Pipe",
                                    &GetEvtMgr(), address, params);
}

}  // namespace looptest
