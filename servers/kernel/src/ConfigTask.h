#pragma once

// The "Config Link" task (task ID 10): keeps the Kernel's link to the Configuration Server,
// subscribes as the Kernel (type 1, "Kernel") and hands every configuration it receives to the
// configuration manager. A failed connection is retried on the next one-second tick; a link
// that brings no configuration within 60 s is dropped and rebuilt; a lost link is rebuilt and
// brings a new initial configuration. A protocol version mismatch aborts the Kernel.
//
// Threads: everything runs on the pool thread of task 10.

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcIO.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <ServerFramework/TaskAdapter.h>

#include <cstdint>
#include <memory>

class CConfigManager;
class CConfigTask;

inline constexpr uint32_t c_configTaskId = 10;

class CConfigTaskParams : public TTaskParams<CConfigTask> {
public:
    // `manager` is not owned and outlives the task.
    CConfigTaskParams(const btl::BTLIpcAddress& address, CConfigManager* manager)
        : TTaskParams<CConfigTask>(c_configTaskId), m_address(address), m_manager(manager) {}

    btl::BTLIpcAddress m_address;
    CConfigManager* m_manager;
};

class CConfigTask : public thrdpool::ITask,
                    public btl::IBTLIpcConnectorSink,
                    public nvlcfg::IConfigConsumerSink {
public:
    enum EState : uint32_t {
        eStopped = 0,
        eIdle = 1,
        eConnecting = 2,
        eSubscribed = 3,
        eConfigured = 4,
    };

    // Owns `params` (a CConfigTaskParams).
    CConfigTask(thrdpool::ITaskParams* params, thrdpool::ITaskEnv* env);
    ~CConfigTask() override;

    void Start() override;
    void Stop(uint32_t grace_ms) override;
    void OnThreadExit() override {}
    void OnTimer() override;

    void OnIpcConnectSuccess(const btl::BTLIpcAddress& address, btl::IBTLIpcIO* io) override;
    void OnIpcConnectFailure(const btl::BTLIpcAddress& address) override;

    void OnVersionIncorrect(std::uint16_t correctVersion) override;
    void OnPublish(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                   std::unique_ptr<nvlcfg::CImageNotificationList>& notifications) override;
    void OnClosed() override;

private:
    void Connect();
    void Disconnect();
    void Release();

    std::unique_ptr<CConfigTaskParams> m_params;
    thrdpool::ITaskEnv* m_env;
    std::unique_ptr<btl::IBTLIpcConnector> m_connector;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<nvlcfg::CConfigConsumerCodec> m_codec;
    uint32_t m_state = eStopped;
    uint32_t m_requestTime = 0;
};

// Reads the Configuration Server's address (its "ServerListenOn" value, default
// "tcp:localhost:9400") and adds the task to the application's thread pool. Throws
// BTLException when the address does not parse.
void AddConfigTask(thrdpool::CThreadPool& pool, CConfigManager* manager);
