#pragma once

// nvlhand::CVPIManager: decides which post user (publisher identity) an output value carries:
// the one that came with the data, the configured one (a primary and a secondary pair for the
// two handlers of a fault-tolerant pair), a blank one or none. The settings come from the
// handler's "VPI" configuration property and are copied on each Reconfigure.
//
// Until the first Reconfigure that finds the property, the manager is not active: values lose
// their post user. Only Reconfigure can fail, and it logs rather than throws.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/PostUser.h>

#include <cstdint>
#include <memory>

namespace nvlcfg {
class CHandler;
}
namespace nvldata {
class CHandler;
class CValue;
class CField;
}  // namespace nvldata

namespace nvlhand {
class CHandlerBase;

class CVPIManager {
public:
    // `base` (not owned, may be null) tells the fault-tolerance mode; without one the handler
    // counts as a primary.
    explicit CVPIManager(const CHandlerBase* base);
    ~CVPIManager();
    CVPIManager(const CVPIManager&) = delete;
    CVPIManager& operator=(const CVPIManager&) = delete;

    // Takes over the handler's "VPI" property (22) when it is not null and mirrors its switch
    // into the data-model handler's pid_VPI property. Failures are logged as warnings and keep
    // the previous settings.
    void Reconfigure(const nvlcfg::CHandler& config, nvldata::CHandler& handler);

    bool IsEnabled() const;
    void UpdatePostUser(nvldata::CPostUser& postUser, std::uint32_t address,
                        std::uint32_t userId) const;
    void SetPostUser(nvldata::CValue& value, const nvldata::CPostUser* postUser) const;
    void SetPostUser(nvldata::CField& field, std::uint64_t layer,
                     const nvldata::CPostUser* postUser) const;
    void SetPostUserFromValue(nvldata::CValue& value, const nvldata::CValue& source) const;
    void SetPostUserFromValue(nvldata::CField& field, std::uint64_t layer,
                              const nvldata::CValue& source) const;
    void ResetPostUser(nvldata::CField& field, std::uint64_t layer) const;
    void ResyncPostUser(nvldata::CField& field, std::uint64_t layer) const;
    void ResyncPostUser(nvldata::CValue& value) const;
    bool NeedResyncPostUser(const nvldata::CValue& value) const;

    bool UseOriginalPostUser() const;
    bool GetConsolidationPostUser(nvldata::CPostUser& postUser) const;
    void PublishPostUserFromValue(nvldata::CValue& target, const nvldata::CValue& source) const;
    void PublishPostUserFromValue(nvldata::CField& field, std::uint64_t layer,
                                  const nvldata::CValue& source) const;

    struct Settings {
        bool enabled = false;
        bool customized = false;
        std::int32_t applyMode = 1;
        std::uint32_t primaryAddress = 0;
        std::uint32_t primaryId = 0;
        std::uint32_t secondaryAddress = 0;
        std::uint32_t secondaryId = 0;
        std::int32_t consolidationMode = 3;
    };
    // The settings copy, or null before the first successful Reconfigure.
    const Settings* GetSettings() const { return m_settings.get(); }

private:
    enum class EAction { Remove, Configured, Blank, Given, Nothing };
    bool IsActive() const { return m_settings && m_settings->enabled; }
    bool IsCustomized() const;
    nvldata::CPostUser Configured() const;
    // What SetPostUser does with `given` (null or invalid: none given).
    EAction Decide(const nvldata::CPostUser* given) const;

    const CHandlerBase* m_base;
    std::unique_ptr<Settings> m_settings;
};

}  // namespace nvlhand
