// The private property texts of configuration items (handler, record set and record settings
// that the configuration model keeps as XML text) as the handlers read them into their
// property blocks, each block then checking what it read. The first byte picks the block (or
// the plain bag); the rest is the text. Each block's stored form is written back as a handler
// would store it.

#include <exception>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/PrivatePropertyXMLParserException.h"
#include "XmlConfigStore/ChainDirImportProps.h"
#include "XmlConfigStore/ChainFileImportProps.h"
#include "XmlConfigStore/ComponentFailoverProps.h"
#include "XmlConfigStore/FullTickProps.h"
#include "XmlConfigStore/HandlerPageFormattingProps.h"
#include "XmlConfigStore/HandlerPrivateProps.h"
#include "XmlConfigStore/MappedStringProps.h"
#include "XmlConfigStore/Nuvolar3HandlerProps.h"
#include "XmlConfigStore/OutputControlProps.h"
#include "XmlConfigStore/OutputgateProps.h"
#include "XmlConfigStore/PageBuilderLayoutProps.h"
#include "XmlConfigStore/PageStrippingProps.h"
#include "XmlConfigStore/PersistDataProps.h"
#include "XmlConfigStore/RecordSetOutputgateProps.h"
#include "XmlConfigStore/RecordSetPageFormattingProps.h"
#include "XmlConfigStore/RecordStaticTextProps.h"
#include "XmlConfigStore/RecordsetProps.h"
#include "XmlConfigStore/ResidualProps.h"
#include "XmlConfigStore/ScheduledrestartProps.h"
#include "XmlConfigStore/TradeCaptureProps.h"
#include "XmlConfigStore/VPIProps.h"
#include "XmlConfigStore/ValidationProps.h"

namespace {

std::unique_ptr<CPrivateProperty> MakeBag(std::uint8_t pick) {
    switch (pick % 23) {
        case 0: return std::make_unique<CChainDirImportProps>();
        case 1: return std::make_unique<CChainFileImportProps>();
        case 2: return std::make_unique<CComponentFailoverProps>();
        case 3: return std::make_unique<CFullTickProps>();
        case 4: return std::make_unique<CHandlerPageFormattingProps>();
        case 5: return std::make_unique<CHandlerPrivateProps>();
        case 6: return std::make_unique<CMappedStringProps>();
        case 7: return std::make_unique<CNuvolar3HandlerProps>();
        case 8: return std::make_unique<COutputControlProps>();
        case 9: return std::make_unique<COutputgateProps>();
        case 10: return std::make_unique<CPageBuilderLayoutProps>();
        case 11: return std::make_unique<CPageStrippingProps>();
        case 12: return std::make_unique<CPersistDataProps>();
        case 13: return std::make_unique<CRecordSetOutputgateProps>();
        case 14: return std::make_unique<CRecordSetPageFormattingProps>();
        case 15: return std::make_unique<CRecordStaticTextProps>();
        case 16: return std::make_unique<CRecordsetProps>();
        case 17: return std::make_unique<CResidualProps>();
        case 18: return std::make_unique<CScheduledrestartProps>();
        case 19: return std::make_unique<CTradeCaptureProps>();
        case 20: return std::make_unique<CVPIProps>();
        case 21: return std::make_unique<CValidationProps>();
        default: return std::make_unique<CPrivateProperty>("Properties");
    }
}

}  // namespace

PLEXARO_FUZZ_TARGET(private_property) {
    plexaro::fuzz::QuietLogging();
    if (size == 0) return 0;
    static const CPrivatePropertyXML reader;
    const std::unique_ptr<CPrivateProperty> bag = MakeBag(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        reader.XmlConfigStoretoPrivateProperty(bag.get(), text);
        (void)bag->toXML();
    } catch (const CPrivatePropertyXMLParserException&) {
        // not well-formed
    } catch (const CPrivatePropertyValidationException&) {
        // the block refused what it read
    }
    return 0;
}
