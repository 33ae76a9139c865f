#include "HandlerFrame/InputPersistSettings.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <unistd.h>

#include <cstdlib>

namespace nvlhand::ihpersist {

namespace {
constexpr std::uint32_t kMinRowSize = 256;
constexpr std::uint32_t kMaxRowSize = 32768;
constexpr std::uint32_t kMinRows = 2;
constexpr double kMinScale = 1.01;
constexpr double kMaxScale = 2.0;

// A decimal number and nothing else (blanks around it allowed).
bool ParseDecimal(const std::string& text, double& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    out = value;
    return true;
}
}  // namespace

SInputPersistSettings ReadInputPersistSettings(const std::string& handlerName) {
    SInputPersistSettings s;
    const std::string keyPath = nvlconst::GetHandlerRegKey(handlerName);
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, keyPath);
        key.ReadBool(s.useOldSettings,
                     nvlconst::GetHandlerRegValuePersistenceUseOldPersistenceSettings());
    } catch (const btl::BTLException&) {
        // A missing key leaves the old settings off.
    }
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, keyPath);
        key.ReadDWORD(s.timesliceMs, nvlconst::GetHandlerRegValuePersistenceTimeout());
        if (!s.useOldSettings) {
            key.ReadDWORD(s.rowSizeBytes, nvlconst::GetHandlerRegValuePersistenceRowSize());
            key.ReadDWORD(s.numRows, nvlconst::GetHandlerRegValuePersistenceNumRows());
            std::string scale;
            if (key.ReadString(scale, nvlconst::GetHandlerRegValueScaleFactor())) {
                double value = 0;
                if (ParseDecimal(scale, value))
                    s.scaleFactor = value;
                else
                    btl::LogWarn(
                        "Invalid details provided for persistence file scaling factor.  "
                        "Using default value.");
            }
            key.ReadDWORD(s.scaleThresholdKB,
                          nvlconst::GetHandlerRegValuePersistenceScaleFactorThreshold());
        }
    } catch (const btl::BTLException& e) {
        btl::LogWarn(
            "Unable to open handler registry key - using default persistence settings (%s)",
            e.what());
    }
    if (s.rowSizeBytes < kMinRowSize || s.rowSizeBytes > kMaxRowSize || s.numRows < kMinRows ||
        !(s.scaleFactor >= kMinScale && s.scaleFactor <= kMaxScale)) {
        btl::LogWarn(
            "At least one persistence setting is out of range.  PersistenceRowSize must be "
            "between %d and %d, PersistenceNumRows must be greater than %d and "
            "PersistenceScaleFactor must be between %.2f and %.2f.  Default values will "
            "be used.",
            static_cast<int>(kMinRowSize), static_cast<int>(kMaxRowSize),
            static_cast<int>(kMinRows), kMinScale, kMaxScale);
        const SInputPersistSettings defaults;
        s.rowSizeBytes = defaults.rowSizeBytes;
        s.numRows = defaults.numRows;
        s.scaleFactor = defaults.scaleFactor;
        s.scaleThresholdKB = defaults.scaleThresholdKB;
    }
    if (s.useOldSettings) {
        btl::LogInfo("Using pre-Nuvolar 4.3.3 persistence settings");
        s.rowSizeBytes = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
        s.numRows = 256;
        s.scaleThresholdKB = 0;
        s.scaleFactor = 2.0;
    }
    return s;
}

bool IsPersistenceEnabled(bool usesPersistence, bool isInputHandler,
                          const bool* persistDataEnabled) {
    if (usesPersistence) return true;
    if (isInputHandler && persistDataEnabled != nullptr) return *persistDataEnabled;
    return false;
}

}  // namespace nvlhand::ihpersist
