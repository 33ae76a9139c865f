#pragma once

// The Kernel's inter-task message: a type, an ID (as a rule a handler ID) and a 16-byte value
// read as a byte flag, a 32-bit number, a 64-bit number or a text of at most 15 characters.
//
// Groups of the Kernel's router: 0 the Kernel status task (endpoint 0), 1 the handler
// supervision tasks, 2 the handlers' control-link endpoints (endpoint ID = handler ID).

#include <cstdint>
#include <cstring>

#include "ServerFramework/TaskMsg.h"

class CKernelMsg : public itm::TTaskMsgBase<CKernelMsg> {
public:
    enum EType : uint32_t {
        eProcessRunning = 0,        // byte
        eLastPingReply = 1,         // 64-bit seconds since 1970
        eRestartCount = 2,          // 32-bit
        eScheduledResume = 3,       // text
        eScheduledStop = 4,         // text
        eErrorCount = 5,            // 32-bit
        eWarningCount = 6,          // 32-bit
        eHandlerCommand = 7,        // 32-bit: 0 stop, 1 start, 2 restart
        eControlLinkConnected = 8,  // no value
        eFaultTolerance = 9,        // byte
        eScheduleChanged = 10,      // value 0
    };

    static constexpr size_t c_maxText = 15;

    static const char* GetTypeName() { return "CKernelMsg"; }

    void CopyContentFrom(const CKernelMsg& other) {
        m_type = other.m_type;
        m_id = other.m_id;
        std::memcpy(m_value, other.m_value, sizeof(m_value));
    }

    uint32_t GetType() const { return m_type; }
    void SetType(uint32_t type) { m_type = type; }
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }

    uint8_t GetByte() const { return m_value[0]; }
    void SetByte(uint8_t value) {
        Clear();
        m_value[0] = value;
    }
    uint32_t GetUInt32() const {
        uint32_t v;
        std::memcpy(&v, m_value, sizeof(v));
        return v;
    }
    void SetUInt32(uint32_t value) {
        Clear();
        std::memcpy(m_value, &value, sizeof(value));
    }
    int64_t GetInt64() const {
        int64_t v;
        std::memcpy(&v, m_value, sizeof(v));
        return v;
    }
    void SetInt64(int64_t value) {
        Clear();
        std::memcpy(m_value, &value, sizeof(value));
    }
    const char* GetText() const { return reinterpret_cast<const char*>(m_value); }
    // Keeps at most 15 characters and the terminating zero.
    void SetText(const char* text) {
        Clear();
        if (text != nullptr) std::memcpy(m_value, text, ::strnlen(text, c_maxText));
    }

private:
    void Clear() { std::memset(m_value, 0, sizeof(m_value)); }

    uint32_t m_type = 0;
    uint32_t m_id = 0;
    uint8_t m_value[16] = {};
};

using CKernelMsgPool = itm::TTaskMsgPool<CKernelMsg>;
using CKernelMsgRouter = itm::TTaskMsgRouter<CKernelMsg>;
using CKernelMsgEp = itm::TTaskMsgEp<CKernelMsg>;
