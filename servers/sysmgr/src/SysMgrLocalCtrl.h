#pragma once

// The local control endpoint: a Unix socket in the run folder (mode 0600) on which handlers of
// this machine, running as the service's own user, ask for this server to be made live. Each
// request is logged and becomes a make-live message for the fault-tolerance task.
//
// Threads: its pool thread's event manager watches the listener and the connections.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLLocalSocket.h>
#include <ServerFramework/TaskAdapter.h>

#include <memory>
#include <string>
#include <vector>

#include "SysMgrMsg.h"

class CSysMgrLocalCtrl : public ITaskAdapterImpl, public btl::IBTLEventManagerSink {
public:
    // `router` outlives the task.
    explicit CSysMgrLocalCtrl(CSysMgrMsgRouter& router);
    ~CSysMgrLocalCtrl();

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override {}

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

    // A request body after the magic; false when it is malformed. Fills the two texts.
    static bool ParseRequest(const std::string& bytes, std::string& handler, std::string& reason,
                             bool& complete);

private:
    struct Client {
        btl::BTLLocalConnection link;
        std::string input;
    };

    void Close();
    void Accept();
    // Reads from a client; false when it is done with (answered, refused or closed).
    bool Serve(Client& client);

    CSysMgrMsgRouter& m_router;
    CTaskAdapter* m_adapter = nullptr;
    btl::BTLLocalListener m_listener;
    std::vector<std::unique_ptr<Client>> m_clients;
};
