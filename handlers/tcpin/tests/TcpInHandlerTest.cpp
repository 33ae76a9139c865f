// The handler object in this process, on the real classic adapter and data model, with real
// contributor connections: the golden exchanges, inserts into static and dynamic records and
// chains, the activity log, tracing, the commands and the clearing when the last contributor
// leaves.

#include <Brantel/BTLRegistryKey.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/RecordsetProps.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "SocketTestSupport.h"
#include "TcpInHandler.h"
#include "TcpInTestSupport.h"

using sockettest::RawPeer;
using tcpintest::Body;
using tcpintest::Frame;
using tcpintest::TakeFrames;

namespace {

std::string Str(const qz::QZString& text) {
    return std::string(text.data(), text.length());
}

class TestTcpIn : public CTcpIn {
public:
    using CTcpIn::OnCommand;
    using CTcpIn::OnPFSPublishPage;
    using CTcpIn::OnTimer;
    nvlhand::CHandlerBase& Real() { return GetRealHandler(); }
};

struct Settings {
    int32_t activityLog = 0;
    int32_t clearing = 0;
};

class TcpInHandlerTest : public ::testing::Test {
protected:
    // Configures the handler: PRICES (static R1, R2; BID, ASK), a chain CH of two dynamic
    // templates T1 (capacity 2) and T2 (capacity 3), and a chain of one template STAMPED.
    void Start(Settings settings = {}) {
        port_ = plexaro::testing::FreeTcpPort();
        CTcpInHandlerConfig config;
        config.port = std::to_string(port_).c_str();
        config.activityLogging = settings.activityLog;
        config.clearIfNoConnections = settings.clearing;
        CNuvolar3HandlerProps handlerProps;
        handlerProps.SetConfigString(Str(config.Write()));
        Configure([&](nvlcfg::CHandler& node) {
            node.Properties().SetPropertyString(nvlcfg::CHandler::PrivCfg, handlerProps.toXML(),
                                                true);
            AddRecordSet(node, "PRICES", false, {"R1", "R2"});
            nvlcfg::CRecordSet& pages = node.RecordSets().Add("PAGES");
            for (const char* field : {"ROW02", "ROW03", "ROW04"}) pages.Fields().Add(field);
            pages.Records().Add("PAGE1");
            AddDynamic(node, "T1", 2, "CH", {});
            AddDynamic(node, "T2", 3, "CH", {});
            AddDynamic(node, "STAMPED", 5, "", {{"BID", "BID_TIME"}});
        });
        // The framework makes the handler's status root once the configuration names it.
        handler_->Real().GetHandlerStatusManager().InitialiseHandlerItem(7, 1, 0, false);
        handler_->Real().OnStartup();
        ASSERT_NE(handler_->GetServer(), nullptr);
        ASSERT_TRUE(handler_->GetServer()->IsConnected());
    }
    void TearDown() override {
        sockettest::Drain(em());
        handler_.reset();
    }

    btl::BTLEventManager& em() { return handler_->Real().GetEvtMgr(); }

    // A command as the framework hands it on from the status link: the operator's command is
    // the second value; the record set and record are the data model's.
    void Command(unsigned command, const char* recordSet = nullptr, const char* record = nullptr) {
        nvldata::CRecordSet* set = nullptr;
        nvldata::CRecord* rec = nullptr;
        if (recordSet != nullptr) {
            set = &handler_->Real().GetHandler()->RecordSets().GetByName(recordSet);
            if (record != nullptr) rec = set->Records().FindByName(record);
        }
        handler_->Real().OnCommand(0, command, nvlstatus::ControlParams(), HierarchyItemID(), set,
                                   rec);
    }
    // The enable command; tests running side by side share the trace port range, so a port
    // taken between the search and the listen is tried again as an operator would.
    void EnableTracing() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Command(CTcpIn::kEnableTracingCommand);
            if (handler_->GetTraceServer() != nullptr && handler_->GetTraceServer()->IsConnected())
                return;
            Command(CTcpIn::kDisableTracingCommand);
        }
    }
    template <class V>
    V Status(uint64_t id, V value = {}) {
        handler_->Real().GetHandlerStatusManager().GetItemData(id, value);
        return value;
    }
    bool TracingShown() { return Status<bool>(handler_->GetTracingItemId()); }

    void Configure(const std::function<void(nvlcfg::CHandler&)>& build) {
        nvlhand::CHandlerBase& real = handler_->Real();
        nvldata::CScopedDataXact scope(real.GetDataModel(),
                                       nvldata::CDataXactInfo::type_InitialConfig);
        nvlcfg::CHandler* node = real.GetConfigModel().Handlers().FindByName(real.GetHandlerName());
        if (node == nullptr) node = &real.GetConfigModel().Handlers().Add(real.GetHandlerName());
        build(*node);
    }
    static nvlcfg::CRecordSet& AddRecordSet(nvlcfg::CHandler& node, const std::string& name,
                                            bool dynamic, const std::vector<std::string>& records) {
        nvlcfg::CRecordSet& recordSet = node.RecordSets().Add(name);
        recordSet.Properties().SetPropertyBool(nvlcfg::CRecordSet::DynRecdBased, dynamic, true);
        for (const char* field : {"BID", "ASK", "BID_TIME"}) recordSet.Fields().Add(field);
        for (const auto& record : records) recordSet.Records().Add(record);
        return recordSet;
    }
    static void AddDynamic(nvlcfg::CHandler& node, const std::string& name, int32_t capacity,
                           const std::string& chain, std::map<std::string, std::string> stamps) {
        nvlcfg::CRecordSet& recordSet = AddRecordSet(node, name, true, {});
        recordSet.Properties().SetPropertyLong(nvlcfg::CRecordSet::MaxDynRecs, capacity, true);
        CTcpInDynamicConfig config;
        config.chainName = chain.c_str();
        config.timestampRules = std::move(stamps);
        CRecordsetProps props;
        props.SetConfig({"", Str(config.Write())});
        recordSet.Properties().SetPropertyString(nvlcfg::CRecordSet::PrivCfg, props.toXML(), true);
    }

    // The input-layer value of a field; "<none>" when the record does not exist.
    std::string Value(const char* recordSet, const char* record, const char* field) {
        nvldata::CRecord* r =
            handler_->Real().GetHandler()->RecordSets().GetByName(recordSet).Records().FindByName(
                record);
        if (r == nullptr) return "<none>";
        return r->GetField(field).GetValueString(nvlhand::CHandlerBase::GetInputLayer());
    }
    bool Has(const char* recordSet, const char* record) {
        return handler_->Real()
                   .GetHandler()
                   ->RecordSets()
                   .GetByName(recordSet)
                   .Records()
                   .FindByName(record) != nullptr;
    }

    // Sends one body and waits for `replies` replies (none: gives the loop time to act).
    std::vector<std::string> Exchange(RawPeer& peer, const std::string& body, size_t replies = 1) {
        EXPECT_TRUE(peer.Write(Frame(body)));
        std::string stream;
        std::vector<std::string> got;
        if (replies == 0) {
            sockettest::RunUntil(
                em(), [] { return false; }, std::chrono::milliseconds(50));
            stream = peer.ReadAvailable();
            return TakeFrames(stream);
        }
        EXPECT_TRUE(sockettest::RunUntil(em(), [&] {
            stream += peer.ReadAvailable();
            for (auto& b : TakeFrames(stream)) got.push_back(std::move(b));
            return got.size() >= replies;
        }));
        return got;
    }

    // The capture makes an installation of its own: this one, made after it, is the process's.
    sockettest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    std::unique_ptr<TestTcpIn> handler_ = std::make_unique<TestTcpIn>();
    int port_ = 0;
};

using Replies = std::vector<std::string>;

TEST_F(TcpInHandlerTest, GoldenExchanges) {
    Start();
    RawPeer peer(port_);
    EXPECT_EQ(Exchange(peer, Body("FS 11 RS GS R1 RS BID US 1.5 FS")), Replies{"ACK.+"});
    EXPECT_EQ(Value("PRICES", "R1", "BID"), "1.5");
    EXPECT_EQ(Exchange(peer, Body("GS R2 RS ASK US 2.25 FS"), 0), Replies{});
    EXPECT_EQ(Value("PRICES", "R2", "ASK"), "2.25");
    EXPECT_EQ(Exchange(peer, Body("FS 01 RS GS FS")), Replies{"ACK.+"});
    EXPECT_EQ(Exchange(peer, Body("FS 00 RS GS FS"), 0), Replies{});
    EXPECT_EQ(Exchange(peer, Body("FS 91 RS GS R1 FS"), 0), Replies{});
    EXPECT_TRUE(log_.Has("Received unknown function code 91."));
    EXPECT_EQ(Exchange(peer, Body("FS 11 RS GS NOPE RS BID US 1 FS")), Replies{"NAK.+"});
    EXPECT_TRUE(log_.Has(
        "Unable to process static record insert for record [NOPE] - record set not known"));
    EXPECT_EQ(Exchange(peer, Body("FS 11 RS GS R1 RS BID US 1.5"), 0), Replies{});
    EXPECT_EQ(Exchange(peer, Body("FS 11 RS GS R1 FS X"), 0), Replies{});
    EXPECT_TRUE(log_.Has("Bad Insert : characters after FS"));
    // The connection stayed open through all of it.
    EXPECT_EQ(Exchange(peer, Body("FS 01 RS GS FS")), Replies{"ACK.+"});

    // A bad first byte closes the connection; a new one is served.
    ASSERT_TRUE(
        peer.Write(Frame("\x1E"
                         "R1\x1C")));
    bool closed = false;
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        peer.ReadAvailable(&closed);
        return closed;
    }));
    RawPeer again(port_);
    EXPECT_EQ(Exchange(again, Body("FS 01 RS GS FS")), Replies{"ACK.+"});
}

TEST_F(TcpInHandlerTest, DynamicInsertsDropsAndSynchronisationFollowTheChain) {
    Start();
    RawPeer peer(port_);
    // R1 and R2 fill T1 (capacity 2) and go into T2 as well.
    EXPECT_EQ(Exchange(peer, Body("FS 21 RS CH GS R1 RS BID US 1 FS")), Replies{"ACK.+"});
    EXPECT_EQ(Exchange(peer, Body("FS 21 RS CH GS R2 RS BID US 2 FS")), Replies{"ACK.+"});
    EXPECT_EQ(Value("T1", "R1", "BID"), "1");
    EXPECT_EQ(Value("T2", "R2", "BID"), "2");
    // T1 is full: R3 goes only into T2, after the allocation error.
    EXPECT_EQ(Exchange(peer, Body("FS 21 RS CH GS R3 RS BID US 3 FS")), Replies{"ACK.+"});
    EXPECT_TRUE(log_.Has("Invalid Chain name [CH]"));
    EXPECT_FALSE(Has("T1", "R3"));
    EXPECT_EQ(Value("T2", "R3", "BID"), "3");
    // A drop of R3 reaches T2 although T1 does not hold it.
    EXPECT_EQ(Exchange(peer, Body("FS 31 RS CH GS R3 FS")), Replies{"ACK.+"});
    EXPECT_FALSE(Has("T2", "R3"));
    // Unknown chains.
    EXPECT_EQ(Exchange(peer, Body("FS 21 RS NOPE GS R1 FS")), Replies{"NAK.+"});
    EXPECT_EQ(Exchange(peer, Body("FS 31 RS NOPE GS R1 FS")), Replies{"ACK.+"});
    // Synchronise to R2, R4: R1 goes, R4 comes with no fields.
    EXPECT_EQ(Exchange(peer, Body("FS 41 RS CH GS X RS a US R2 RS b US R4 FS")), Replies{"ACK.+"});
    EXPECT_FALSE(Has("T1", "R1"));
    EXPECT_FALSE(Has("T2", "R1"));
    EXPECT_TRUE(Has("T1", "R4"));
    EXPECT_EQ(Value("T1", "R2", "BID"), "2");
    // A chain named after its template, with a timestamp rule.
    EXPECT_EQ(Exchange(peer, Body("FS 21 RS STAMPED GS S1 RS BID US 7 FS")), Replies{"ACK.+"});
    EXPECT_TRUE(std::regex_match(Value("STAMPED", "S1", "BID_TIME"), std::regex("\\d{14}")));
}

TEST_F(TcpInHandlerTest, ActivityLogTracingAndCommands) {
    Start({.activityLog = 1});
    RawPeer peer(port_);
    EnableTracing();
    ASSERT_NE(handler_->GetTraceServer(), nullptr);
    const int tracePort = handler_->GetTraceServer()->GetPort();
    EXPECT_GE(tracePort, 7000);
    EXPECT_LE(tracePort, 7250);
    EXPECT_TRUE(log_.Has("Tracing is enabled on port " + std::to_string(tracePort) + "."));
    RawPeer viewer(tracePort);
    ASSERT_TRUE(sockettest::RunUntil(
        em(), [&] { return handler_->GetTraceServer()->GetViewerCount() == 1; }));

    EXPECT_EQ(Exchange(peer, Body("FS 11 RS GS R1 RS BID US 1.5 FS")), Replies{"ACK.+"});
    std::string traced;
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        traced += viewer.ReadAvailable();
        return traced.find("\r\n") != std::string::npos;
    }));
    EXPECT_EQ(traced, "R1 BID = 1.5\r\n");
    const std::string activity = plexaro::testing::ReadFile(
        install_.Root() / "Logs" / (handler_->Real().GetHandlerName() + "_Activity_Current.log"));
    EXPECT_TRUE(std::regex_search(activity, std::regex("IPAddr=127\\.0\\.0\\.1 Func=InsertAck "
                                                       "Param= Record=R1 Values=\\(BID=1\\.5\\)"
                                                       "\r\n")))
        << activity;

    // Enabling again keeps the port; disabling ends it.
    EXPECT_TRUE(TracingShown());
    Command(CTcpIn::kEnableTracingCommand);
    EXPECT_EQ(handler_->GetTraceServer()->GetPort(), tracePort);
    Command(CTcpIn::kDisableTracingCommand);
    EXPECT_FALSE(handler_->IsTracing());
    EXPECT_FALSE(TracingShown());
    EXPECT_TRUE(log_.Has("Received request from front end to disable tracing."));
    // Disabling while off only logs and shows tracing off.
    Command(CTcpIn::kDisableTracingCommand);
    EXPECT_FALSE(TracingShown());

    // Clearing a record.
    Command(CTcpIn::kClearRecordCommand, "PRICES", "R1");
    EXPECT_TRUE(log_.Has("Clearing Record R1..."));
    EXPECT_EQ(Value("PRICES", "R1", "BID"), "");

    // The reset drops every contributor and listens again on the same port.
    Command(CTcpIn::kResetCommand);
    EXPECT_TRUE(log_.Has("Resetting TCP connecton..."));
    bool closed = false;
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        peer.ReadAvailable(&closed);
        return closed;
    }));
    RawPeer again(port_);
    EXPECT_EQ(Exchange(again, Body("FS 01 RS GS FS")), Replies{"ACK.+"});
}

// The handler's status tree shows its port, its contributors (counted on each tick) and its
// tracing state, beside the control item that offers the tracing commands.
TEST_F(TcpInHandlerTest, StatusItemsShowThePortTheConnectionsAndTracing) {
    Start();
    nvlstatus::CStatusManager& manager = handler_->Real().GetHandlerStatusManager();
    const uint64_t ids[] = {handler_->GetTracingControlItemId(), handler_->GetPortItemId(),
                            handler_->GetConnectionsItemId(), handler_->GetTracingItemId()};
    for (uint64_t id : ids) ASSERT_NE(manager.GetStatusDataItem(id), nullptr) << id;
    const nvlstatus::CStatusDataItem* control = manager.GetStatusDataItem(ids[0]);
    EXPECT_EQ(control->GetStatusItemType(), nvlstatus::ControlOnly);
    EXPECT_EQ(control->GetHierarchyPosition(), nvlstatus::posHandlerSubItem);
    const nvlstatus::CStatusDataItem* tracing = manager.GetStatusDataItem(ids[3]);
    EXPECT_EQ(tracing->GetMetadataID(), CTcpIn::kTracingMetadataId);
    EXPECT_EQ(tracing->GetControlID(), CTcpIn::kTracingControlId);
    EXPECT_EQ(manager.GetStatusDataItem(ids[1])->GetMetadataID(), CTcpIn::kPortMetadataId);
    EXPECT_EQ(manager.GetStatusDataItem(ids[2])->GetMetadataID(), CTcpIn::kConnectionsMetadataId);

    EXPECT_EQ(Status<std::string>(ids[1]), std::to_string(port_));
    EXPECT_EQ(Status<uint32_t>(ids[2], 99), 0u);
    EXPECT_FALSE(TracingShown());

    auto first = std::make_unique<RawPeer>(port_);
    RawPeer second(port_);
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        handler_->OnTimer();
        return Status<uint32_t>(ids[2]) == 2;
    }));
    first.reset();
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        handler_->OnTimer();
        return Status<uint32_t>(ids[2]) == 1;
    }));

    // Record status items offer the record commands; the handler's own item gets nothing.
    nvldata::CRecordSet& prices = handler_->Real().GetHandler()->RecordSets().GetByName("PRICES");
    nvlstatus::CStatusDataItem recordItem(500, 0, 0, nvlstatus::Record, nvlstatus::posRecord,
                                          nullptr, nullptr);
    handler_->Real().OnSetRecordControlID(recordItem, prices, *prices.Records().FindByName("R1"));
    EXPECT_EQ(recordItem.GetControlID(), CTcpIn::kRecordControlId);
    handler_->Real().OnSetHandlerControlID(*manager.GetStatusRoot());
    EXPECT_EQ(manager.GetStatusRoot()->GetControlID(), 0);

    // Commands of other numbers are ignored without a word.
    log_.Clear();
    Command(1999);
    EXPECT_FALSE(log_.Mentions(""));
}

TEST_F(TcpInHandlerTest, RecordsAreClearedWhenTheLastContributorLeaves) {
    Start({.clearing = 1});
    auto first = std::make_unique<RawPeer>(port_);
    RawPeer second(port_);
    EXPECT_EQ(Exchange(*first, Body("FS 11 RS GS R1 RS BID US 1.5 FS")), Replies{"ACK.+"});
    EXPECT_EQ(Exchange(second, Body("FS 21 RS CH GS D1 RS BID US 1 FS")), Replies{"ACK.+"});
    ASSERT_EQ(handler_->GetServer()->GetClientCount(), 2u);

    // One of two leaves: nothing is cleared.
    first.reset();
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        handler_->OnTimer();
        return handler_->GetServer()->GetClientCount() == 1;
    }));
    EXPECT_EQ(Value("PRICES", "R1", "BID"), "1.5");

    second.Close();
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        handler_->OnTimer();
        return handler_->GetServer()->GetClientCount() == 0;
    }));
    EXPECT_TRUE(log_.Has("There are no client connections - clearing all records"));
    EXPECT_EQ(Value("PRICES", "R1", "BID"), "");
    // The templates were emptied too: a new contributor's insert takes slot 0 again.
    RawPeer third(port_);
    EXPECT_EQ(Exchange(third, Body("FS 21 RS CH GS D2 FS")), Replies{"ACK.+"});
    EXPECT_EQ(Exchange(third, Body("FS 21 RS CH GS D3 FS")), Replies{"ACK.+"});
    EXPECT_TRUE(Has("T1", "D3"));
}

TEST_F(TcpInHandlerTest, APublishedPageWritesItsChangedRowsAsRowFields) {
    Start();
    EnableTracing();
    ASSERT_NE(handler_->GetTraceServer(), nullptr);
    RawPeer viewer(handler_->GetTraceServer()->GetPort());
    ASSERT_TRUE(sockettest::RunUntil(
        em(), [&] { return handler_->GetTraceServer()->GetViewerCount() == 1; }));

    // A cleared page has every row changed: rows 0 to 2 become the fields of rows 2 to 4.
    CPFSPageImage page("PAGE1", 3, 4, 0);
    page.ClearPage();
    handler_->OnPFSPublishPage("PAGES", &page);
    EXPECT_EQ(Value("PAGES", "PAGE1", "ROW02"), "    ");
    EXPECT_EQ(Value("PAGES", "PAGE1", "ROW04"), "    ");
    std::string traced;
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] {
        traced += viewer.ReadAvailable();
        return traced.size() >= 3 * 18;
    }));
    EXPECT_EQ(traced, "PAGE1 ROW02 =     \r\nPAGE1 ROW03 =     \r\nPAGE1 ROW04 =     \r\n");

    CPFSPageImage unknown("NOPAGE", 1, 4, 0);
    handler_->OnPFSPublishPage("PAGES", &unknown);
    EXPECT_TRUE(log_.Has("OnPFSPublishPage( NOPAGE ) failed - page template not known"));
}

TEST_F(TcpInHandlerTest, TheLatencyAlarmComesFromTheEnvironmentValue) {
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetEnvBaseRegKey(), true, true);
        key.WriteString("250", "TCPI_LATENCY_ALARM");
    }
    handler_ = std::make_unique<TestTcpIn>();
    Start();
    EXPECT_TRUE(
        log_.Has("ACK Latency Alarm enabled: a warning will be logged if the handler takes "
                 "more than 250 ms to process an incoming message requiring an ACK"));
    RawPeer peer(port_);
    EXPECT_EQ(Exchange(peer, Body("FS 01 RS GS FS")), Replies{"ACK.+"});
    EXPECT_FALSE(log_.Mentions("HIGH ACK LATENCY"));
}

TEST(TcpInSettingsTest, TheDefaultStringGivesPort7777AndAVersion1StringOnlyItsPort) {
    CTcpInHandlerConfig fromDefault;
    fromDefault.port = "1";
    fromDefault.Read(CTcpInHandlerConfig().Write());
    EXPECT_EQ(Str(fromDefault.port), "7777");

    qz::CMemStreamBuf buffer(64);
    qz::CPortableOutputStream out(buffer);
    out.WriteUChar(1);
    out << qz::QZString("9000");
    CTcpInHandlerConfig version1;
    version1.Read(qz::QZString(buffer.str(), buffer.out_waiting()));
    EXPECT_EQ(Str(version1.port), "9000");
    EXPECT_EQ(version1.activityLogging, 0);
    EXPECT_EQ(version1.maxActivityLogMB, 10);
    EXPECT_EQ(version1.disconnectIfNoMessages, 0);
    EXPECT_EQ(version1.inactivityTimeoutSec, 60);
    EXPECT_EQ(version1.clearIfNoConnections, 0);
}

}  // namespace
