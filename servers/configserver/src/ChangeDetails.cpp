// What a proposed change would do to the active configuration, described for a Configuration
// Tool before it submits the change. The active configuration itself is not changed.

#include <Brantel/BTLLogging.h>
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

    nvlcfg::CConfig current;
    if (config_) CopyConfiguration(config_.get(), &current, true);
    CCompareConfigurations comparison(CCompareConfigurations::ConfigXact, true);
    nvlcfg::CConfigXact differences;
    comparison.CompareConfigurations(&current, &proposed, &differences);

    // The differences, item by item, in the transaction's readable form.
    std::string description;
    nvlcfg::CConfigXact::ToString(differences, description);
    item.reply.codec->ConfigChangeDetails(static_cast<int32_t>(item.reply.requestId), description,
                                          GetVersion());
}
