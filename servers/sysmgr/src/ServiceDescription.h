#pragma once

// What the System Manager's service is called and how long its stop may take.

#include <cstdint>

inline constexpr const char* c_serviceName = "PlexaroSystemMgr";
inline constexpr const char* c_serviceDisplayName = "Zorvane Plexaro System Manager";
inline constexpr const char* c_serviceDescription =
    "Manages Zorvane Plexaro system. This service must be running for Plexaro to operate "
    "correctly.";
inline constexpr uint32_t c_serviceStopWait_ms = 70000;
inline constexpr const char* c_appName = "PlexaroSystemManager";
