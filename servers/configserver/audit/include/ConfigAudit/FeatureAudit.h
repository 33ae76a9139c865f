#pragma once

// The feature summary audit record: which features the running configuration uses (over all
// record sets of all handlers) and which handlers run, written as one "Audit Handlers and
// Kernel features" event with an empty user.

#include <PlexaroCore/AuditInterfaces.h>
#include <PlexaroCore/Config.h>

#include <cstdint>
#include <string>
#include <vector>

namespace auditsrv {

enum EAuditFeature : std::uint32_t {
    eFeaturePageFormatting = 1,  // page formatting or page building
    eFeaturePageStripping = 2,
    eFeatureDerivedFields = 4,
    eFeatureValidation = 8,
    eFeatureDataDelaying = 16,
};

// The features found, stopping once all five are.
std::uint32_t CollectFeatures(const nvlcfg::CConfig& config);

// The record's lines: "Kernel features:", one "\t%15s is running." per feature found (page
// formatting, page stripping, validation, derived fields, data delaying), "Handlers:", then
// "\t<name> ( <class> ) is running" per handler.
std::vector<std::string> FeatureAuditLines(const nvlcfg::CConfig& config);

// Opens the event on `manager`, writes the lines and closes it (which sends it, for a client).
template <class Manager>
void WriteFeatureAudit(Manager& manager, const nvlcfg::CConfig& config) {
    IAuditConfigChangeLog* log =
        manager.CreateAuditChangeLog(CAuditChangeTypes::HandlerAndKernelFeatures, "");
    IAuditConfigChangeItem* item = log->AddChangeItem();
    for (const std::string& line : FeatureAuditLines(config)) item->AddAuditValue(line);
    manager.CloseChangeLog();
}

}  // namespace auditsrv
