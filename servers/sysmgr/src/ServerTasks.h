#pragma once

// The three server tasks of the System Manager, one per supervised server, each on its own
// pool thread: the Kernel (commanded at (1, 0), tells the fault-tolerance task when it ends),
// the Configuration Server (commanded at (1, 1)) and the Status Server (not commanded).
//
// A stop command has a time limit: a server still running its stop wait after the command is
// terminated. At pool shutdown a server still running when its thread is given up on is
// terminated the same way.

#include <ServerFramework/TaskAdapter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExeMgmt.h"
#include "SysMgrMsg.h"

struct SServerDefinition {
    std::string displayName;
    std::string program;  // full path
    std::vector<std::string> args;
    uint32_t processIndex;
    bool commanded;  // has a router address (1, endpoint)
    uint32_t endpointId;
    uint32_t stopWait_ms;  // time limit of a stop command
};

class CServerExeTask : public ITaskAdapterImpl,
                       public itm::ITaskMsgEpSink<CSysMgrMsg>,
                       public IExeMgmtSink {
public:
    // `router` outlives the task.
    CServerExeTask(SServerDefinition definition, CSysMgrMsgRouter& router);
    ~CServerExeTask();

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override;
    void OnTaskMsgs(itm::TTaskMsgEp<CSysMgrMsg>* endpoint, uint32_t count) override;
    void OnProcessEnded(uint32_t exitCode) override;

    void OnCommand(uint32_t command);

private:
    void Unregister();
    void Finish();

    SServerDefinition m_definition;
    CSysMgrMsgRouter& m_router;
    CTaskAdapter* m_adapter = nullptr;
    std::unique_ptr<CSysMgrMsgEp> m_endpoint;
    std::unique_ptr<CExeMgmt> m_exe;
    bool m_stopping = false;
    bool m_stopDeadlineSet = false;
    uint32_t m_stopAsked_tick = 0;
};

// The definitions of the Kernel, the Configuration Server and the Status Server, with programs
// in `programFolder`.
SServerDefinition KernelDefinition(const std::string& programFolder);
SServerDefinition ConfigServerDefinition(const std::string& programFolder);
SServerDefinition StatusServerDefinition(const std::string& programFolder);
// The Kernel's stop wait: the Kernel handler stop time plus 5000 ms.
uint32_t KernelStopWait_ms();
