#pragma once

// nvlhand::impl::CPageStrippingDriver: connects the page stripping engine to a handler's data
// model. For every page-stripped record set N it creates the source pages record set
// "PageStrip:N" (one record per page, one field per page row), which the handler writes its
// page text into; at the end of each data transaction the changed rows of the changed page go
// to the engine, and the records and values the engine strips are written into N (the
// destination) within that same transaction.
//
// Configuration: OnRecordSetPageStrippingChanged for every change of a record set's
// "PageStripping" property; ApplyPendingReconfigurations once at the end of each configuration
// transaction; RemoveRecordSet when a record set leaves the configuration. A strip
// configuration the engine refuses leaves that record set without stripping (error line).
//
// One driver per process at most (the engine's extract rules and page image folder are
// process-wide). Ownership: the driver owns its engine; the record sets belong to the data
// model. Threads: the handler's event-loop thread.

#include <HandlerFrame/ChainConfig.h>
#include <PLXPageStripEngine/PageImage.h>
#include <PLXPageStripEngine/PageStripEng.h>
#include <PLXPageStripEngine/PageStripSink.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nvldata {
class CData;
class CHandler;
class CRecord;
class CRecordSet;
}  // namespace nvldata
namespace nvlcfg {
class CRecordSet;
}

namespace nvlhand::impl {

using nvlhand::PageStrippingSettings;

class CPageStrippingDriver : public nvldata::IDataChangeValues,
                             public nvldata::IDataChangeXact,
                             public IPageStripSink {
public:
    static constexpr const char* c_sourcePrefix = "PageStrip:";

    // The source of one page update: the changed rows of one page, in ascending field order.
    class CPageUpdate : public IPageUpdate {
    public:
        int MoveNext() override;
        int GetFragment(int& row, int& column, qz::QZString& text) override;
        void Reset() override;

        nvldata::CRecord* record = nullptr;
        std::set<std::uint64_t> changedFields;

    private:
        std::set<std::uint64_t>::const_iterator m_position;
        bool m_beforeFirst = true;
        bool m_exhausted = false;
    };

    explicit CPageStrippingDriver(IChainHost& host);
    ~CPageStrippingDriver();
    CPageStrippingDriver(const CPageStrippingDriver&) = delete;
    CPageStrippingDriver& operator=(const CPageStrippingDriver&) = delete;

    // Takes the settings from the host's settings of the record set.
    void OnRecordSetPageStrippingChanged(const nvlcfg::CRecordSet& recordSet);
    void OnRecordSetPageStrippingChanged(const nvlcfg::CRecordSet& recordSet,
                                         const PageStrippingSettings& settings);
    void RemoveRecordSet(const nvlcfg::CRecordSet& recordSet);
    void ApplyPendingReconfigurations();
    // The destination of a source pages record set, or null.
    nvldata::CRecordSet* GetDestinationRecordSet(const nvldata::CRecordSet& source) const;

    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;
    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData& data) override;
    void OnXactEnded(const nvldata::CData&) override {}

    void OnPSAdd(const char* recordSet, const char* record) override;
    void OnPSDrop(const char* recordSet, const char* record) override;
    void OnPSData(const char* recordSet, const char* record, const char* field,
                  const char* value) override;

private:
    struct PageStrippedRecordSet {
        const nvlcfg::CRecordSet* configRecordSet = nullptr;
        nvldata::CRecordSet* source = nullptr;
        nvldata::CRecordSet* destination = nullptr;
        PageStrippingSettings settings;
        bool reconfigurationPending = false;
        bool pageGroupAdded = false;
    };

    void CreateSourceRecordSet(const nvlcfg::CRecordSet& recordSet, PageStrippedRecordSet& entry);
    void ReconfigureRecordSet(const std::string& name, PageStrippedRecordSet& entry);
    void TearDownRecordSet(const std::string& name, PageStrippedRecordSet& entry);
    void ClearDestinationRecordSet(nvldata::CRecordSet* destination);
    void ApplyPendingPage();
    nvldata::CRecordSet& Destination(const char* name) const;

    IChainHost& m_host;
    CPageUpdate m_update;
    std::map<std::string, PageStrippedRecordSet> m_recordSets;
    CPageStripEng m_engine;
    nvldata::CHandler* m_handler;
    std::uint64_t m_inputLayer;
};

}  // namespace nvlhand::impl
