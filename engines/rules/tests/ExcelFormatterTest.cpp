// The formatter's steps (scaling, style, scientific fall-back, cutting, alignment), its settings,
// and the warnings it writes.

#include <gtest/gtest.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroTesting/ManualClock.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <vector>

#include "FormattingWarnings.h"
#include "RulesKit/ExcelFormatter.h"

namespace nvlrules {
namespace {

using nvldata::CValue;

// The warnings written while it lives; the warning clock stands still until moved.
class WarningCapture {
public:
    WarningCapture() {
        Lines().clear();
        DebugLines().clear();
        Clock().SetUtc_s(1'800'000'000);
        warnings::SetClockForTesting(&Clock());
        btl::InitializeLoggingDir("rulestest", false, "", true, true);
        btl::SetLoggingProc([](int level, int64_t, const char* text) {
            if (level == btl::LOG_LEVEL_WARN) Lines().emplace_back(text);
            if (level == btl::LOG_LEVEL_DEBUG) DebugLines().emplace_back(text);
        });
    }
    ~WarningCapture() {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
        warnings::SetClockForTesting(nullptr);
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::vector<std::string>& DebugLines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static plexaro::testing::ManualClock& Clock() {
        static plexaro::testing::ManualClock clock;
        return clock;
    }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& line : Lines()) n += line.find(part) != std::string::npos;
        return n;
    }
};

class CountingHandler : public CFormattingFailureHandler {
public:
    bool OnFieldTruncated(const std::string& fieldName) override {
        truncated.push_back(fieldName);
        if (stopOnTruncation) SetStopFlag(true);
        return true;
    }
    std::vector<std::string> truncated;
    bool stopOnTruncation = false;
};

CValue Text(const std::string& text, CValue::EOrigReprHint hint = CValue::orh_ASCII) {
    return CValue(text, hint);
}

struct Case {
    const char* name;
    CValue value;
    const char* style;
    int32_t scaling;
    const char* alignment;
    uint64_t width;
    std::string expected;
    int truncations;
    const char* warning;  // a part of the one warning expected, or null for none
};

TEST(ExcelFormatterTest, FormatsValuesStepByStep) {
    const std::string umlauts = "\xc3\xa4\xc3\xb6\xc3\xbc";  // three columns, six bytes
    const Case cases[] = {
        {"scale 2", Text("1.5"), "", 2, "", 10, "150", 0, nullptr},
        {"scale -3", Text("1234"), "", -3, "", 10, "1.234", 0, nullptr},
        {"scale out of range", Text("1.5"), "", 100, "", 10, "1.5", 0, nullptr},
        {"exponent written out", Text("1.5e3"), "", 0, "r", 6, "  1500", 0, nullptr},
        {"style after scaling", Text("1.234"), "0.0", 2, "", 10, "123.4", 0, nullptr},
        {"style on a number value", CValue(1234.5), "#,##0.00", 0, "", 10, "1,234.50", 0, nullptr},
        {"date style", CValue(boost::gregorian::date(2026, 12, 17)), "DD/MM/YYYY", 0, "", 10,
         "17/12/2026", 0, nullptr},
        {"text cut by bytes", Text("ABCDEFGHIJ"), "", 0, "", 4, "ABCD", 1,
         "Overlength data [ABCDEFGHIJ] in field [BID] truncated to 4 characters"},
        {"text cut by columns", Text(umlauts + "xyz", CValue::orh_Unicode), "", 0, "", 4,
         umlauts + "x", 1, "Overlength data"},
        {"right", Text("12"), "", 0, "r", 6, "    12", 0, nullptr},
        {"centre rounds down", Text("12"), "", 0, "C", 7, "  12", 0, nullptr},
        {"right, full in columns", Text(umlauts, CValue::orh_Unicode), "", 0, "r", 3, umlauts, 0,
         nullptr},
        {"scientific", Text("123456789"), "", 0, "", 6, "1.23e8", 0,
         "Overlength Formatted Numeric Field [123456789] in field [BID] outputting in scientific "
         "notation [1.23e8]"},
        {"scientific of the shifted number", Text("1234567.5"), "#,##0.0", 0, "r", 7, "1.235e6", 0,
         "Overlength Formatted Numeric Field [1,234,567.5]"},
        {"no room even for scientific", Text("123456789"), "", 0, "", 2, "##", 0,
         "outputting in scientific notation [##]"},
        {"fraction is not shifted", Text("1 1/2"), "", 2, "r", 6, " 1 1/2", 0, nullptr},
        {"unreadable exponent", Text("1e99999999999"), "", 1, "", 20, "1e99999999999", 0, nullptr},
        {"failed style", Text("hello"), "DD/MM/YYYY", 0, "", 10, "hello", 0,
         "Unable to apply formatting to field [BID] value [hello]: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningCapture log;
        CExcelFormatter formatter;
        ASSERT_TRUE(formatter.SetExcelStyle(c.style));
        formatter.SetScalingFactor(c.scaling);
        formatter.SetAlignment(c.alignment);
        CountingHandler handler;
        std::string text = "left over";
        EXPECT_TRUE(formatter.ExecuteFormatting(c.value, text, "BID", c.width, &handler));
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(handler.truncated.size(), static_cast<size_t>(c.truncations));
        EXPECT_EQ(WarningCapture::Lines().size(), c.warning != nullptr ? 1u : 0u);
        if (c.warning != nullptr) {
            EXPECT_EQ(log.Count(c.warning), 1) << c.warning;
        }
    }
}

TEST(ExcelFormatterTest, WarningsNameTheRecordWhileInsideOne) {
    WarningCapture log;
    CExcelFormatter formatter;
    CountingHandler handler;
    std::string text;
    handler.EnterRecord("EUR=");
    formatter.ExecuteFormatting(Text("ABCDEFGHIJ"), text, "BID", 4, &handler);
    btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
    formatter.SetScalingFactor(1);
    formatter.ExecuteFormatting(Text("12345678.9"), text, "ASK", 6, &handler);
    formatter.SetScalingFactor(0);
    formatter.SetExcelStyle("DD/MM/YYYY");
    formatter.ExecuteFormatting(Text("hello"), text, "DATE", 10, &handler);
    handler.LeaveRecord();
    formatter.ExecuteFormatting(Text("ABCDEFGHIJ"), text, "BID", 4, &handler);
    EXPECT_EQ(log.Count("Overlength data [ABCDEFGHIJ] in record [EUR=], field [BID] truncated "
                        "to 4 characters"),
              1);
    EXPECT_EQ(log.Count("Overlength Formatted Numeric Field [123456789] in record [EUR=], in "
                        "field [ASK] outputting in scientific notation [1.23e8]"),
              1);
    EXPECT_EQ(WarningCapture::DebugLines(),
              std::vector<std::string>{
                  "Extended Data Input Layer Value[12345678.9] simplified Value [123456789]"});
    EXPECT_EQ(log.Count("Unable to apply formatting to record [EUR=] field [DATE] value [hello]: "),
              1);
    EXPECT_EQ(log.Count("Overlength data [ABCDEFGHIJ] in field [BID]"), 1);
    EXPECT_EQ(handler.truncated, (std::vector<std::string>{"BID", "BID"}));
}

// Each kind of warning has its own count: 50 written, then one pause message and a pause of
// 5 or 10 minutes, after which the next one is written and starts a new run.
TEST(ExcelFormatterTest, EachKindOfWarningPausesAfterFifty) {
    struct Kind {
        const char* kind;
        const char* style;
        std::string value;
        uint64_t width;
        const char* message;
        int pause_s;
        const char* formatted;
    };
    const Kind kinds[] = {
        {"overlength data warnings", "", "ABCDE", 4, "Overlength data", 600, "ABCD"},
        {"conversion to scientific notation", "", "123456789", 6, "Overlength Formatted Numeric",
         600, "1.23e8"},
        {"formatting failure warnings", "DD/MM/YYYY", "x", 4, "Unable to apply formatting", 300,
         "x"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        WarningCapture log;
        CExcelFormatter formatter;
        formatter.SetExcelStyle(k.style);
        std::string text;
        auto format = [&] {
            formatter.ExecuteFormatting(Text(k.value), text, "F", k.width, nullptr);
        };
        for (int i = 0; i < 51; ++i) format();
        EXPECT_EQ(log.Count(k.message), 50);
        EXPECT_EQ(log.Count(std::string("Suppressing logging of ") + k.kind + " for " +
                            std::to_string(k.pause_s / 60) +
                            " minutes in order to reduce possible performance impact of "
                            "excessive logging"),
                  1);
        WarningCapture::Clock().Advance_s(k.pause_s - 1);
        format();
        EXPECT_EQ(log.Count(k.message), 50);
        WarningCapture::Clock().Advance_s(1);
        for (int i = 0; i < 50; ++i) format();
        EXPECT_EQ(log.Count(k.message), 100);
        EXPECT_EQ(log.Count("Suppressing"), 1);
        EXPECT_EQ(text, k.formatted);  // the formatting itself is never held back
    }
}

TEST(ExcelFormatterTest, SettingsAndWhetherFormattingIsEnabled) {
    CExcelFormatter formatter;
    EXPECT_FALSE(formatter.FormattingEnabled());

    struct Alignment {
        const char* text;
        CExcelFormatter::EAlignment expected;
    };
    for (const Alignment& a : {Alignment{"R", CExcelFormatter::align_Right},
                               Alignment{"right", CExcelFormatter::align_Left},
                               Alignment{"c", CExcelFormatter::align_Centre},
                               Alignment{"L", CExcelFormatter::align_Left},
                               Alignment{"", CExcelFormatter::align_Left}}) {
        EXPECT_TRUE(formatter.SetAlignment(a.text));
        EXPECT_EQ(formatter.GetAlignment(), a.expected) << a.text;
    }
    EXPECT_FALSE(formatter.FormattingEnabled());
    formatter.SetScalingFactor(-1);
    EXPECT_TRUE(formatter.FormattingEnabled());
    formatter.SetScalingFactor(0);

    // A style that does not parse still counts as formatting, but is not applied.
    EXPECT_FALSE(formatter.SetExcelStyle("0.00 EUR"));
    EXPECT_FALSE(formatter.IsStyleValid());
    EXPECT_TRUE(formatter.FormattingEnabled());
    EXPECT_EQ(formatter.GetExcelStyle(), "0.00 EUR");
    std::string text;
    formatter.SetAlignment("r");
    formatter.ExecuteFormatting(Text("1.5"), text, "F", 5, nullptr);
    EXPECT_EQ(text, "  1.5");

    EXPECT_TRUE(formatter.SetExcelStyle("0.00"));
    const CExcelFormatter copy = formatter;  // the parsed rule comes along
    CExcelFormatter other = copy;
    other.ExecuteFormatting(Text("1.5"), text, "F", 5, nullptr);
    EXPECT_EQ(text, " 1.50");
    EXPECT_TRUE(formatter.SetExcelStyle(""));
    EXPECT_FALSE(formatter.IsStyleValid());
}

TEST(ExcelFormatterTest, FieldDefinitionGivesWidthAndNameAndReceivesTheText) {
    WarningCapture log;
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("H");
    nvldata::CRecordSet& recordSet = handler.RecordSets().Add("RS");
    nvldata::CFieldDef& bid = recordSet.FieldDefs().Add("BID");
    bid.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Length, 4, false);

    CExcelFormatter formatter;
    formatter.SetAlignment("r");
    CountingHandler failure;
    failure.EnterRecord("EUR=");
    CValue result;
    EXPECT_TRUE(formatter.ExecuteFormatting(Text("12"), result, bid, &failure));
    EXPECT_EQ(result.GetType(), CValue::type_String);
    EXPECT_EQ(result.GetRawString(), "  12");
    EXPECT_EQ(result.GetOrigReprHint(), CValue::orh_ASCII);

    // A handler that stops the record leaves the result as it was.
    failure.stopOnTruncation = true;
    EXPECT_FALSE(formatter.ExecuteFormatting(Text("ABCDEFGHIJ"), result, bid, &failure));
    EXPECT_EQ(result.GetRawString(), "  12");
    EXPECT_EQ(failure.truncated, std::vector<std::string>{"BID"});
    EXPECT_FALSE(failure.ContinueFormattingRecord());
    failure.EnterRecord("GBP=");
    EXPECT_TRUE(failure.ContinueFormattingRecord());

    nvldata::CFieldDef& noLength = recordSet.FieldDefs().Add("ASK");
    EXPECT_ANY_THROW(formatter.ExecuteFormatting(Text("12"), result, noLength, &failure));
}

}  // namespace
}  // namespace nvlrules
