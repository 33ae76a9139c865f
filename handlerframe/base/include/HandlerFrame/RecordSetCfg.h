#pragma once

// nvlhand::RecordSetCfg: the framework's decoded settings of one configuration record set —
// whether page formatting is in use, the page stripping settings, and the residual switch with
// its kind. The handler base keeps one on each configuration record set (its local data),
// created on first use and brought up to date before any other listener of the handler sees a
// change of the "PageFormatting", "PageStripping" or "Residual" property; it is dropped when
// the record set is removed or renamed.
//
// Decode reads the three properties of a record set. A null property means the feature is not
// used; a property that cannot be read is logged as an error and counts as not used.
//
// Threads: the handler's event-loop thread, like the configuration model.

#include <PlexaroCore/LocalData.h>
#include <XmlConfigStore/PageStrippingProps.h>

#include <cstdint>

namespace nvlcfg {
class CRecordSet;
}

namespace nvlhand {

// The page stripping settings of one record set, as the record set's "PageStripping" block
// holds them. `binaryConfig` is the strip source name the page strip engine's page group is
// configured with.
using PageStrippingSettings = CPageStrippingProps::Config;

// Switched on with a strip configuration: the record set is page-stripped.
inline bool IsPageStrippingWanted(const PageStrippingSettings& settings) {
    return settings.enabled && !settings.binaryConfig.empty();
}

class RecordSetCfg : public nvlcmn::ILocalData {
public:
    // What residual processing works on.
    enum EResidualKind : std::int32_t { eResidualLogical = 0, eResidualPage = 1 };

    bool pageFormattingUsed = false;
    PageStrippingSettings pageStripping;
    bool residualUsed = false;
    EResidualKind residualKind = eResidualLogical;

    // The settings of `recordSet` as its properties hold them now.
    static RecordSetCfg Decode(const nvlcfg::CRecordSet& recordSet);
    // Reads one of the three properties again (any other ID does nothing); true when `id` is
    // one of them.
    bool DecodeProperty(const nvlcfg::CRecordSet& recordSet, std::uint32_t id);

    // A residual record set of the given kind.
    bool IsResidual(EResidualKind kind) const { return residualUsed && residualKind == kind; }
};

}  // namespace nvlhand
