#pragma once

// The System Manager's status and control task (task 4, thread "StatusControl"): owns the
// process status kit, turns the other tasks' router messages at (0, 0) into status items,
// measures the machine every second, and turns the operators' commands into router messages.
//
// Messages it takes (type: what it writes): 0, 1, 2 the server process groups (running,
// restarts of the day, last seen); 3 error count (59), 4 warning count (58); 5 rebuild the
// fault-tolerance group; 6 active (79), 7 pings timed out (83), 8 last ping (81), 9 became
// active (82), 10 primary (139), 11 component fail-over (137); 16 start the Kernel.
//
// Threads: everything on its pool thread, the kit's link and command calls included.

#include <ProcStatusKit/CmdSinks.h>
#include <ProcStatusKit/ProcStatusKit.h>
#include <ServerFramework/TaskAdapter.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "FtolRegConfig.h"
#include "SysMgrMsg.h"
#include "SystemFigures.h"

class CSysMgrStsCtrl : public ITaskAdapterImpl,
                       public itm::ITaskMsgEpSink<CSysMgrMsg>,
                       public ISysMgrCmdSink {
public:
    // `router` outlives the task.
    explicit CSysMgrStsCtrl(CSysMgrMsgRouter& router);
    ~CSysMgrStsCtrl();

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override;
    void OnTaskMsgs(itm::TTaskMsgEp<CSysMgrMsg>* endpoint, uint32_t count) override;

    void StartKernel() override;
    void StopKernel() override;
    void RestartKernel() override;
    void MakeLive() override;
    void FtolSettingsChanged() override;
    void ResetProcessorPeak() override;
    void ResetMemoryPeak() override;

    // The group of a process index: 0 Status Server 4, 1 Configuration Server 3, 2 Kernel 2,
    // any other 144.
    static std::uint64_t GroupOf(std::uint32_t process);

private:
    void Handle(const CSysMgrMsg& message);
    void UpdateSystemFigures();
    void Post(std::uint32_t group, std::uint32_t endpoint, std::uint32_t type, std::uint32_t value);
    void Cleanup();

    CSysMgrMsgRouter& m_router;
    CTaskAdapter* m_adapter = nullptr;
    std::unique_ptr<nvlprocstatuskit::CProcStatusKit> m_kit;
    std::unique_ptr<CSysMgrMsgEp> m_endpoint;
    CFtolRegConfig m_settings;
    CProcessorMeter m_processor;
    std::int32_t m_processorPeak = 0;
    std::int64_t m_processorPeakTime;
    std::int32_t m_memoryPeak = 0;
    std::int64_t m_memoryPeakTime;
    std::string m_logsFolder;
    std::uint32_t m_tick = 0;
};
