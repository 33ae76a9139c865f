#pragma once

// The command sinks through which the process status kit hands commands and fault-tolerance
// notices back to the server process that owns it. The kit calls them on the thread of the
// event manager it was initialised with; a sink must not destroy the kit from inside a call.

#include <cstdint>
#include <ctime>
#include <string>

// Implemented by the Kernel.
class IKernelCmdSink {
public:
    // The System Manager's fault-tolerance items changed (79 activated, 81 last ping,
    // 82 became live, 80 partner). Times are seconds since 1970.
    virtual void OnFTOLActivatedNotify(bool activated) = 0;
    virtual void OnFTOLLastPingNotify(std::int64_t pingTime) = 0;
    virtual void OnFTOLBecameLiveNotify(std::int64_t becameLiveTime) = 0;
    virtual void OnFTOLPartnerNotify(const std::string& partner) = 0;
    // Handler commands: command 2 restart, 1 stop, 0 start of the handler with this ID.
    virtual void RestartHandler(std::int32_t handlerId) = 0;
    virtual void StopHandler(std::int32_t handlerId) = 0;
    virtual void StartHandler(std::int32_t handlerId) = 0;

protected:
    ~IKernelCmdSink() = default;
};

// Implemented by the System Manager. Command 1300 with operation 0 to 4 calls the first five
// in order; command 1301 with operation 0 or 1 calls the last two.
class ISysMgrCmdSink {
public:
    virtual void StartKernel() = 0;
    virtual void StopKernel() = 0;
    virtual void RestartKernel() = 0;
    virtual void MakeLive() = 0;
    virtual void FtolSettingsChanged() = 0;
    virtual void ResetProcessorPeak() = 0;
    virtual void ResetMemoryPeak() = 0;

protected:
    ~ISysMgrCmdSink() = default;
};
