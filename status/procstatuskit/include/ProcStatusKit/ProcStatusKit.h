#pragma once

// nvlprocstatuskit::CProcStatusKit: a server process's status model and its status-and-control
// link. Initialise builds the model for the process type and listens, as a single-client
// acceptor that keeps listening, for the Status Server on the process's status address:
//
//   type 0  System Manager  CSysMgrStatusManager, "lx:localhost:ssysmgr", commands 1300/1301
//                           to the ISysMgrCmdSink
//   type 1  Kernel          CKernelStatusManager, "lx:localhost:skrn" ("Kernel status
//                           connection"), handler commands (control 1) to the IKernelCmdSink,
//                           and the System Manager's fault-tolerance items 79-82 (subscribed
//                           to on the link) to its first four operations
//
// On the link the kit speaks the infrastructure status protocol (nvlstatus::CInfraStatusDataCodec):
// it announces itself as subscriber and provider, serves subscriptions to its items (status
// images, then the changes of subscribed items), and runs commands. Sources reserved for the
// server components (InfraStatusDataEP.h) need no logon; any other source logs on with a user of
// the installation and needs "View Status" to subscribe and "Start and Stop Processes" for
// commands.
//
// Threads: everything, including the sink calls, runs on the thread of the event manager given
// to Initialise; the kit is created, used and destroyed on that thread. Failures: Initialise
// throws a btl::BTLException for a process type the kit does not serve; a link that cannot
// listen is retried every second; a peer's malformed message drops that link only.

#include <ProcStatusKit/CmdSinks.h>

#include <cstdint>
#include <memory>
#include <string>

namespace btl {
class BTLEventManager;
}
namespace nvlstatus {
class CStatusManager;
}
class CKernelStatusManager;
class CSysMgrStatusManager;

namespace nvlprocstatuskit {

enum EProcessType : std::int32_t {
    eProcessSysMgr = 0,
    eProcessKernel = 1,
    eProcessConfigServer = 2,
};

class CProcStatusKitInitParams {
public:
    // The sinks are borrowed and must outlive the kit; either may be null.
    CProcStatusKitInitParams(std::int32_t processType, std::string processName,
                             IKernelCmdSink* kernelSink, ISysMgrCmdSink* sysMgrSink,
                             bool ftolEnabled, bool componentFailoverEnabled)
        : m_processType(processType),
          m_processName(std::move(processName)),
          m_kernelSink(kernelSink),
          m_sysMgrSink(sysMgrSink),
          m_ftolEnabled(ftolEnabled),
          m_componentFailoverEnabled(componentFailoverEnabled) {}

    std::int32_t GetProcessType() const { return m_processType; }
    const std::string& GetProcessName() const { return m_processName; }
    IKernelCmdSink* GetKernelCmdSink() const { return m_kernelSink; }
    ISysMgrCmdSink* GetSysMgrCmdSink() const { return m_sysMgrSink; }
    bool IsFtolEnabled() const { return m_ftolEnabled; }
    bool IsComponentFailoverEnabled() const { return m_componentFailoverEnabled; }

private:
    std::int32_t m_processType;
    std::string m_processName;
    IKernelCmdSink* m_kernelSink;
    ISysMgrCmdSink* m_sysMgrSink;
    bool m_ftolEnabled;
    bool m_componentFailoverEnabled;
};

class CProcStatusKit {
public:
    CProcStatusKit();
    CProcStatusKit(const CProcStatusKit&) = delete;
    CProcStatusKit& operator=(const CProcStatusKit&) = delete;
    // Closes the status link (as Shutdown) and frees the model.
    ~CProcStatusKit();

    // Builds the model and starts listening; the event manager is borrowed and must outlive
    // the kit. A second call throws.
    void Initialise(const CProcStatusKitInitParams& params, btl::BTLEventManager& eventManager);
    // Periodic tick (about once a second): publishes the pending status changes.
    void OnTimer();
    // Closes the status link; the model stays readable.
    void Shutdown();

    // The model of the process type, or null for another type or before Initialise.
    CKernelStatusManager* GetKernelStatusManager() const;
    CSysMgrStatusManager* GetSysMgrStatusManager() const;
    nvlstatus::CStatusManager* GetStatusManager() const;

    // The address the kit listens on for the process type ("lx:localhost:skrn", ...).
    static std::string GetStatusAddress(std::int32_t processType);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace nvlprocstatuskit
