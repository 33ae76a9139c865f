// The XML stream writer and the status report it writes, read back by an XML parser.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TransportTestSupport.h"
#include "XmlStreamWriter.h"

namespace dxptest {
namespace {

using nvlhand::impl::dxp::CXmlStreamWriter;
using Strings = std::vector<std::string>;

class StringSink : public btl::IBTLBinaryWriter {
public:
    void Write(const void* data, std::size_t count) override {
        text.append(static_cast<const char*>(data), count);
    }
    std::string text;
};

TEST(XmlStreamWriter, WritesElementsAsTheyOpenAndClose) {
    StringSink sink;
    {
        CXmlStreamWriter writer(sink);
        writer.EndElement();  // nothing open: nothing written
        writer.BeginElement("A", {{"x", "1"}, {"y", "2"}}, false);
        writer.EndElement();
        EXPECT_EQ(sink.text, "<A x=\"1\" y=\"2\"/>");
        sink.text.clear();
        writer.BeginElement("Outer", {{"n", "o"}}, false);
        writer.BeginElement("Leaf", {{"v", "a\"b<c>&d"}}, true);
        writer.EndElement();
        EXPECT_EQ(sink.text, "<Outer n=\"o\"><Leaf v=\"a&quot;b&lt;c&gt;&amp;d\"/></Outer>\n");
        sink.text.clear();
        writer.BeginElement("O", {}, false);
        writer.BeginElement("I", {}, false);
        writer.BeginElement("L", {}, true);
    }
    EXPECT_EQ(sink.text, "<O><I><L/></I>\n</O>\n");
}

using boost::property_tree::ptree;

Strings AttributeNames(const ptree& element) {
    Strings names;
    if (auto attributes = element.get_child_optional("<xmlattr>"))
        for (const auto& [name, value] : *attributes) names.push_back(name);
    return names;
}

TEST(DataTransportStatusReport, IsWellFormedWithTheAttributesInOrder) {
    plexaro::testing::TempInstallation installation;
    Pipeline p;
    nvldata::CRecordSet& odd = p.handler->RecordSets().Add("Q\"<S>&");
    odd.FieldDefs().Add("F0");
    nvldata::CRecord& oddRecord = odd.Records().Add("A\"<b");
    nvlhand::impl::dxp::COutputControlSettings throttled;
    throttled.enableRecordThrottling = true;
    throttled.minimumUpdatePeriodMs = 500;
    p.transport.RecordSetCacheOf(odd)->SetSettings(throttled);
    p.Write(oddRecord, {{"F0", "1"}});
    p.Write(oddRecord, {{"F0", "2"}});  // waits in the throttle queue
    p.transport.SetRecordSuspension(*p.r2, true);
    p.Write(*p.r2, {{"F0", "held"}});

    std::filesystem::create_directories(nvlconst::GetFileLocationLogs());
    p.transport.WriteStatusReport();
    ptree report;
    boost::property_tree::read_xml(nvlconst::GetFileLocationLogs() + "OUT_DataTransport.xml",
                                   report);
    const ptree& handler = report.get_child("Handler");
    EXPECT_EQ(AttributeNames(handler), (Strings{"OutputControl", "RefreshTick", "OutputGate"}));
    EXPECT_EQ(handler.get<std::string>("<xmlattr>.OutputGate"), "PassThru");
    // The last release pass, by the model's clock (UTC).
    EXPECT_EQ(handler.get<std::string>("<xmlattr>.OutputControl"), "15/01/2027 08:00:00.000");

    Strings names;
    for (const auto& [tag, recordSet] : handler) {
        if (tag != "RecordSet") continue;
        names.push_back(recordSet.get<std::string>("<xmlattr>.RecordSet"));
        EXPECT_EQ(AttributeNames(recordSet),
                  (Strings{"RecordSet", "Suspension", "Throttling", "Triggering", "TriggerField",
                           "ThrottlePeriod", "DelayPeriod", "OutputGate"}));
        Strings queues;
        for (const auto& [queueTag, queue] : recordSet) {
            if (queueTag != "Queue") continue;
            std::string entry = queue.get<std::string>("<xmlattr>.Type");
            for (const auto& [recordTag, record] : queue)
                if (recordTag == "Record")
                    entry += ":" + record.get<std::string>("<xmlattr>.record") + "@" +
                             record.get<std::string>("<xmlattr>.refresh");
            queues.push_back(entry);
        }
        if (names.back() == "RS") {
            EXPECT_EQ(queues, (Strings{"Suspension:R2@0", "Throttle"}));
            EXPECT_EQ(recordSet.get<std::string>("<xmlattr>.Throttling"), "Disabled");
        } else {
            EXPECT_EQ(queues.size(), 2u);
            EXPECT_EQ(queues[1].rfind("Throttle:A\"<b@", 0), 0u) << queues[1];
            EXPECT_EQ(recordSet.get<std::string>("<xmlattr>.Throttling"), "Enabled");
            EXPECT_EQ(recordSet.get<std::string>("<xmlattr>.ThrottlePeriod"), "500");
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{"Q\"<S>&", "RS"}));
}

}  // namespace
}  // namespace dxptest
