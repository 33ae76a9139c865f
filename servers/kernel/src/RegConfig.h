#pragma once

// The Kernel's own registry settings (its key below the product's base key), loaded once at
// start before anything reads them, read-only afterwards. Every value has a default, and the
// Kernel runs without any key at all.

#include <Brantel/BTLSingleton.h>

#include <cstdint>
#include <string>

class CRegConfig : public btl::BTLSingleton<CRegConfig> {
    friend class btl::BTLSingleton<CRegConfig>;
    CRegConfig() = default;

public:
    static constexpr uint32_t c_queueSizeCount = 6;
    static constexpr uint32_t c_defaultQueueSize = 16;

    // Reads the Kernel's key; false (fields keeping what they had) when it cannot be opened.
    bool Load();

    bool IsDebugLogging() const { return m_debugLogging; }
    bool IsProtocolLogging() const { return m_protocolLogging; }
    const std::string& GetStrategy() const { return m_strategy; }
    // 0 handler data, 1 handler status data, 2 handler status control, 3 status data,
    // 4 status control, 5 handler feedback; 16 for any other index.
    uint32_t GetQueueSize(uint32_t index) const {
        return index < c_queueSizeCount ? m_queueSizes[index] : c_defaultQueueSize;
    }
    bool IsMetricsEnabled() const { return m_metricsEnabled; }
    bool IsOvrelMode() const { return m_ovrelMode; }

private:
    bool m_debugLogging = false;
    bool m_protocolLogging = false;
    std::string m_strategy;
    uint32_t m_queueSizes[c_queueSizeCount] = {16, 16, 16, 16, 16, 16};
    bool m_metricsEnabled = false;
    bool m_ovrelMode = false;
};
