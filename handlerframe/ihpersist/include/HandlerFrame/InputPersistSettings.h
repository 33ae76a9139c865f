#pragma once
// The tuning values of a handler's input persistence, read from its registry key, with their
// range check; and whether a handler persists at all. Registry problems and bad values never
// stop the handler: defaults are used and a warning says so.
#include <cstdint>
#include <string>

namespace nvlhand::ihpersist {

struct SInputPersistSettings {
    std::uint32_t timesliceMs = 100;        // "PersistenceTimesliceMilliseconds"
    std::uint32_t rowSizeBytes = 1024;      // "PersistenceRowSizeBytes", 256 to 32768
    std::uint32_t numRows = 2;              // "PersistenceNumRows", at least 2
    double scaleFactor = 2.0;               // "PersistenceScaleFactor" (text), 1.01 to 2.0
    std::uint32_t scaleThresholdKB = 2500;  // "PersistenceScaleFactorThresholdKB"
    bool useOldSettings = false;            // "UseOldPersistenceSettings"
};

// Reads the settings below the handler's key (nvlconst::GetHandlerRegKey of its name).
SInputPersistSettings ReadInputPersistSettings(const std::string& handlerName);

// True when the handler says it uses persistence; otherwise, for an input handler whose
// configuration carries persistence settings (`persistData` not null), their enabled flag.
bool IsPersistenceEnabled(bool usesPersistence, bool isInputHandler,
                          const bool* persistDataEnabled);

}  // namespace nvlhand::ihpersist
