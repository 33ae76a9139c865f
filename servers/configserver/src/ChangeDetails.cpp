// What a proposed change would do to the active configuration, described for a Configuration
// Tool before it submits the change. The active configuration itself is not changed.

#include <Brantel/BTLLogging.h>
#include <ConfigAudit/AuditConfigurationEventWatcher.h>
#include <ConfigAudit/AuditTextWriter.h>
#include <ConfigModelKit/CompareConfigurations.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/ConfigXactApplicator.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigXact.h>

#include "ActiveConfiguration.h"
#include "WorkItems.h"

void CActiveConfiguration::SendChangeDetails(const CWorkItemRequestChangeDetails& item) {
    if (item.reply.codec == nullptr) return;
    nvlcfg::CConfig proposed;
    if (item.xact) {
        CConfigXactApplicator applicator(proposed);
        item.xact->Apply(&applicator);
    }
    SetHandlerTypes(&proposed);

    // The copy keeps previous values, so that only values that really change are described.
    nvlcfg::CConfig current(true);
    if (config_) CopyConfiguration(config_.get(), &current, true);
    CCompareConfigurations comparison(CCompareConfigurations::ConfigXact, true);
    nvlcfg::CConfigXact differences;
    comparison.CompareConfigurations(&current, &proposed, &differences);

    // The differences replayed onto the copy, with the audit texts of every changed value
    // written to memory.
    std::string description;
    CAuditTextWriter writer(0, CTextFileWriter::c_defaultFileName, &description);
    CAuditConfigurationEventWatcher watcher(writer, true);
    watcher.Start(std::string(), current);
    {
        CConfigXactApplicator applicator(current);
        differences.Apply(&applicator);
    }
    watcher.Stop();
    btl::LogDbg("Change details: [%u] differences, [%u] characters of description.",
                static_cast<unsigned>(differences.GetOperationCount()),
                static_cast<unsigned>(description.size()));
    item.reply.codec->ConfigChangeDetails(static_cast<int32_t>(item.reply.requestId), description,
                                          GetVersion());
}
