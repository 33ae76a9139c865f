#pragma once

// The System Manager's inter-task message: a type, the supervised server it concerns and an
// eight-byte value (a boolean in the first byte, a 32-bit integer or a time in seconds since
// 1970, by type).

#include <ServerFramework/TaskMsg.h>

#include <cstdint>
#include <cstring>

class CSysMgrMsg : public itm::TTaskMsgBase<CSysMgrMsg> {
public:
    enum EType : uint32_t {
        eProcessRunning = 0,
        eRestartCount = 1,
        eProcessTime = 2,
        eErrorCount = 3,
        eWarningCount = 4,
        eServerCommand = 12,
        eKernelStopped = 15,
    };
    // Values of eServerCommand.
    enum ECommand : uint32_t { eStop = 0, eStart = 1, eRestart = 2 };
    // Process indexes.
    enum EProcess : uint32_t { eStatusServer = 0, eConfigServer = 1, eKernel = 2 };

    static const char* GetTypeName() { return "CSysMgrMsg"; }
    void CopyContentFrom(const CSysMgrMsg& other) {
        m_type = other.m_type;
        m_process = other.m_process;
        std::memcpy(m_value, other.m_value, sizeof(m_value));
    }

    uint32_t GetType() const { return m_type; }
    void SetType(uint32_t type) { m_type = type; }
    uint32_t GetProcess() const { return m_process; }
    void SetProcess(uint32_t index) { m_process = index; }

    bool GetBool() const { return m_value[0] != 0; }
    void SetBool(bool value) {
        std::memset(m_value, 0, sizeof(m_value));
        m_value[0] = value ? 1 : 0;
    }
    uint32_t GetUInt32() const {
        uint32_t value;
        std::memcpy(&value, m_value, sizeof(value));
        return value;
    }
    void SetUInt32(uint32_t value) {
        std::memset(m_value, 0, sizeof(m_value));
        std::memcpy(m_value, &value, sizeof(value));
    }
    int64_t GetTime() const {
        int64_t value;
        std::memcpy(&value, m_value, sizeof(value));
        return value;
    }
    void SetTime(int64_t value) { std::memcpy(m_value, &value, sizeof(value)); }

private:
    uint32_t m_type = 0;
    uint32_t m_process = 0;
    unsigned char m_value[8] = {};
};

using CSysMgrMsgPool = itm::TTaskMsgPool<CSysMgrMsg>;
using CSysMgrMsgRouter = itm::TTaskMsgRouter<CSysMgrMsg>;
using CSysMgrMsgEp = itm::TTaskMsgEp<CSysMgrMsg>;
