#pragma once

// A page-building handler for the engine's tests: a real data model (handler "H" with the
// layers "Outgoing Data" and "Incoming Data", a page-builder record set "PAGES" whose records
// carry row fields ROW01..ROW05 of 40 columns, and a static source record set "PRICES" with
// NAME, BID and ORD), the matching configuration with its layouts, an injected clock and a
// recording of every layer-1 write with its transaction type.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataChangeNotifier.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <XmlConfigStore/PageBuilderLayoutProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <PlexaroTesting/ManualClock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pctest {

using Layout = CPageBuilderLayoutProps::Config;

constexpr int c_rows = 5;
constexpr int c_cols = 40;

// Every layer-1 field write, as "RECORD ROWnn=text", with the transaction type and a
// transaction count.
class WriteRecorder : public nvldata::IDataChangeXact, public nvldata::IDataChangeValues {
public:
    explicit WriteRecorder(nvldata::CData& data) : m_data(data) {
        data.GetChangeNotifier().RegisterXact(*this);
        data.GetChangeNotifier().RegisterValues(*this, 1);
    }
    ~WriteRecorder() {
        m_data.GetChangeNotifier().DeregisterXact(*this);
        m_data.GetChangeNotifier().DeregisterValues(*this, 1);
    }
    void OnXactBegin(const nvldata::CData&) override { ++xacts; }
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override {}
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                       const nvldata::CFieldDef& def, const nvldata::CField& field,
                       std::uint64_t layer) override {
        writes.push_back(record.GetName() + " " + def.GetName() + "=" +
                         field.GetValue(1).GetRawString());
        types.push_back(m_data.GetXactInfo().GetType());
    }
    void Reset() {
        writes.clear();
        types.clear();
        xacts = 0;
    }

    std::vector<std::string> writes;
    std::vector<int> types;
    int xacts = 0;

private:
    nvldata::CData& m_data;
};

struct PageModel {
    PageModel();

    // The row text currently in layer 1 ("" when never written).
    std::string Row(const std::string& page, int row);
    void SetRecordSetLayout(const Layout& layout);
    void SetPageLayout(const std::string& page, const Layout& layout);
    // A source record with its three values, in one data transaction.
    void AddSource(const std::string& name, const std::string& text, int bid, int order);
    void SetBid(const std::string& name, int bid);
    void RemoveSource(const std::string& name);

    nvldata::CData data{true};
    nvldata::CHandler* dataHandler = nullptr;
    nvldata::CRecordSet* pages = nullptr;
    nvldata::CRecordSet* prices = nullptr;
    nvlcfg::CConfig config;
    nvlcfg::CHandler* configHandler = nullptr;
    nvlcfg::CRecordSet* configPages = nullptr;
    // The clock the engine under test reads; the test moves it.
    plexaro::testing::ManualClock clock{1000000 * 1000LL};
    std::int64_t Now() const { return clock.GetUtcTime_s(); }
    void SetNow(std::int64_t seconds) { clock.SetUtc_s(seconds); }
};

}  // namespace pctest
