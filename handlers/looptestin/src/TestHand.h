#pragma once

// CTESTHand: the test handler, one program for the classes "TESTI" (input) and "TESTO"
// (output), so that an installation runs end to end without outside sources or destinations.
//  - Input: every 100 ms (first after 1 s) one generator pass writes values into every record
//    of the data model's input layer; every tenth framework tick adds and drops dynamic records
//    and field definitions; every tick writes what is due of the test chain.
//  - Output: logs every record update of layer 0 (protocol level) and every schema add and
//    drop (debug level).
//  - Both: opens the page chain of a record set named "CHAIN" (CTestChains); in a
//    fault-tolerant pair, talks to its partner over the fault-tolerance pipe; answers operator
//    commands by logging them and setting two status values.
//
// Threads: constructed on the main thread; everything else runs on the framework's event-loop
// thread. Failures: timer creation or arming throws to the framework, which ends the handler.

#include <Brantel/BTLClientConnectorOrAcceptor.h>
#include <Brantel/BTLWaitableTimer.h>
#include <HandlerFrame/HandlerBase.h>

#include <cstdint>
#include <memory>

#include "DynamicRecords.h"
#include "FtolEndpoint.h"
#include "TestChains.h"
#include "TestCommands.h"
#include "UpdateGenerators.h"

namespace looptest {

class CTESTHand : public nvlhand::CHandlerBase, public btl::IBTLEventManagerSink {
public:
    // `mode`: eModeInput or eModeOutput. Once configured, the framework takes the handler's
    // type word from its configuration (for the pipe, its class sets eModeFtolPipes there).
    explicit CTESTHand(std::int32_t mode);
    ~CTESTHand() override;

    // The test chain's settings, for every record set.
    void OnGetChainConfig(nvldata::CRecordSet& recordSet, nvlhand::ChainConfig& config) override;
    void OnStartup() override;
    void OnTimerTick() override;
    // Frees the connection names and acknowledges at once.
    void OnStopRequested(std::uint32_t ms) override;

    // Operator commands on the control IDs below are answered by CTestCommands.
    void OnCommand(std::uint64_t command, std::uint64_t option,
                   const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                   nvldata::CRecordSet* recordSet, nvldata::CRecord* record) override;
    void OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) override;
    void OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item,
                                 const nvldata::CRecordSet& recordSet) override;
    void OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                              const nvldata::CRecordSet& recordSet,
                              const nvldata::CRecord& record) override;

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    bool OnObjectAbandoned(const btl::IBTLKernelObject*) override { return true; }

    // The command handling, on the handler's own status tree.
    CTestCommands& Commands() { return m_commands; }

private:
    void RunGeneratorPass();
    void OpenFtolPipe();

    double m_updateCounter = 0;
    btl::BTLWaitableTimer m_generatorTimer;
    bool m_timerRegistered = false;
    std::unique_ptr<TClientConnectorOrAcceptor<CFtolEndpoint>> m_ftol;
    CTestCommands m_commands{nullptr};
    CGeneratorState m_generatorState;
    CShapeState m_shapeState;
    std::unique_ptr<CTestChains> m_chains;
    std::int32_t m_ticks = 0;
    bool m_updateLoggerRegistered = false;
    bool m_addsAndDropsRegistered = false;
};

}  // namespace looptest
