#include <Brantel/BTLLogging.h>
#include <HandlerFrame/RecordSetCfg.h>
#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>
#include <XmlConfigStore/ResidualProps.h>

namespace nvlhand {

namespace {

using R = nvlcfg::CRecordSet;

// Reads the record set's property `id` into `block`; false (logged) when it cannot be read.
// A null property reads as the empty text, which leaves the block's defaults.
bool Read(CPrivateProperty& block, const R& recordSet, std::uint32_t id, const char* what) {
    try {
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, &recordSet, id);
        return true;
    } catch (const std::exception& error) {
        btl::LogErr("%s settings of record set [%s] could not be read - %s", what,
                    recordSet.GetName().c_str(), error.what());
        return false;
    }
}

}  // namespace

RecordSetCfg RecordSetCfg::Decode(const nvlcfg::CRecordSet& recordSet) {
    RecordSetCfg cfg;
    cfg.DecodeProperty(recordSet, R::PageFormatting);
    cfg.DecodeProperty(recordSet, R::PageStripping);
    cfg.DecodeProperty(recordSet, R::Residual);
    return cfg;
}

bool RecordSetCfg::DecodeProperty(const nvlcfg::CRecordSet& recordSet, std::uint32_t id) {
    switch (id) {
    case R::PageFormatting: {
        CRecordSetPageFormattingProps block;
        pageFormattingUsed =
            Read(block, recordSet, id, "Page formatting") && block.GetConfig().enabled;
        return true;
    }
    case R::PageStripping: {
        CPageStrippingProps block;
        pageStripping = {};
        if (Read(block, recordSet, id, "Page stripping")) pageStripping = block.GetConfig();
        return true;
    }
    case R::Residual: {
        CResidualProps block;
        const bool read = Read(block, recordSet, id, "Residual");
        residualUsed = read && block.GetConfig().enabled;
        residualKind = read && block.GetConfig().filter == CResidualProps::Page ? eResidualPage
                                                                               : eResidualLogical;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace nvlhand
