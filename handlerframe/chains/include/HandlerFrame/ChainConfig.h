#pragma once

// Chain configuration, the handler's chain customiser, and what the chain, chain-import and
// page components need of the handler that owns them.
//
// IChainHost is the narrow view of the handler base that these components use: the handler
// base implements it (or hands an adapter) when it creates them; tests implement it over a
// plain data model. Every call runs on the handler's event-loop thread.

#include <HandlerFrame/RecordSetCfg.h>

#include <cstdint>
#include <string>

namespace nvldata {
class CData;
class CHandler;
class CRecordSet;
}  // namespace nvldata
namespace nvlcfg {
class CRecordSet;
}
namespace nvlstatus {
class CStatusManager;
}
class CPFSEngine;

namespace nvlhand {

// The chain settings a handler gives for one record set. The defaults are those the framework
// fills in before asking the handler.
struct ChainConfig {
    std::string chainName;
    std::int32_t pollPeriodSecs = 10;
    std::int32_t samplesNeeded = 3;
    bool populateDynRecIndex = false;
    // -1 leaves page and row numbering off.
    std::int32_t firstPage = -1;
    std::int32_t firstRow = 1;
    std::int32_t rowsPerPage = 10;
};

inline bool operator==(const ChainConfig& a, const ChainConfig& b) {
    return a.chainName == b.chainName && a.pollPeriodSecs == b.pollPeriodSecs &&
           a.samplesNeeded == b.samplesNeeded && a.populateDynRecIndex == b.populateDynRecIndex &&
           a.firstPage == b.firstPage && a.firstRow == b.firstRow && a.rowsPerPage == b.rowsPerPage;
}

// Given by the handler when it opens a chain; lets it rewrite the names it reads.
class IChainCustomiser {
public:
    virtual void CustomiseLinkRecordName(std::string& name, const std::string& namingLink) {}
    virtual void CustomiseRecordName(std::string& name) {}
    virtual ~IChainCustomiser() = default;
};

class IChainHost {
public:
    virtual nvldata::CData& GetDataModel() = 0;
    // This handler's node in the data model; null before the configuration created it.
    virtual nvldata::CHandler* GetDataHandler() = 0;
    virtual const std::string& GetHandlerName() const = 0;
    // The handler's status tree; null when the handler has none (no status items are built).
    virtual nvlstatus::CStatusManager* GetStatusManager() { return nullptr; }
    // The configuration item behind a data record set; null when there is none.
    virtual nvlcfg::CRecordSet* GetConfigRecordSet(const nvldata::CRecordSet&) { return nullptr; }
    // The framework's settings of a configuration record set; the handler base answers with
    // the ones it keeps, a host without one decodes the record set's properties.
    virtual RecordSetCfg GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
        return RecordSetCfg::Decode(recordSet);
    }
    // Lets the handler complete `config` (already holding the defaults) for `recordSet`.
    virtual void OnGetChainConfig(nvldata::CRecordSet& recordSet, ChainConfig& config) {}
    // The name under which a record named `name` in a file is kept in `recordSet`.
    virtual std::string DecorateRecordName(const std::string& name, nvldata::CRecordSet&) {
        return name;
    }
    // After the framework created a record set of its own at run time.
    virtual void FinaliseRecordSetPersistence(nvldata::CRecordSet&) {}
    // Which record set receives the pages of a page-stripped record set, and their size;
    // `destination` is null when the data model has no record set of the stripped name.
    virtual void OnNotifyPageStrippingSourceRecordSet(nvldata::CRecordSet& source,
                                                      nvldata::CRecordSet* destination,
                                                      std::int32_t width, std::int32_t height) {}
    // A page formatting engine announces itself (on construction) and leaves (on destruction),
    // so that the handler applies its page formatting configuration to it.
    virtual void RegisterPageFormattingEngine(CPFSEngine* engine) {}
    virtual void DeregisterPageFormattingEngine(CPFSEngine* engine) {}
    // Whether records shown on formatted pages of `recordSet` carry a time stamp.
    virtual bool OnIsGeneratePFSTimestamp(const nvldata::CRecordSet& recordSet) { return false; }
    static constexpr std::uint64_t GetInputLayer() { return 1; }
    static constexpr std::uint64_t GetOutputLayer() { return 0; }

protected:
    ~IChainHost() = default;
};

}  // namespace nvlhand
