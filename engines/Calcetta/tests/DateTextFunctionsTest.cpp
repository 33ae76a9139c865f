// DateValue, TimeValue, StringToDateTime, ReformatDateTime and the format translation.

#include "CalcettaTestSupport.h"

#include "functions/DateTextFunctions.h"
#include "functions/ShortDatePicture.h"

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ValueCalendar.h>
#include <PlexaroTesting/TempInstallation.h>

namespace calcetta_test {
namespace {

namespace pt = boost::posix_time;
namespace gr = boost::gregorian;
using nvl::calcetta::CannotConvert;

TEST(DateTextFunctions, TranslateDateFormat) {
    struct Case {
        const char* format;
        const char* facet;
        bool datePart;
    };
    const Case cases[] = {
        {"DD/MM/YYYY", "%d/%m/%Y", true},
        {"YYYY-MM-DD h:m:s.f", "%Y-%m-%d %H:%M:%s", true},
        {"D MMMM YYYY", "%d %B %Y", true},
        {"DD-MMM-YY", "%d-%b-%y", true},
        {"h:m:s", "%H:%M:%S", false},
        {"hh:mm", "%H%H:%M%M", false},
        {"YYYY-MM-DD h:m:s Z", "%Y-%m-%d %H:%M:%S %ZP", true},
        {"M/D", "%m/%d", true},
        {"Y", "Y", false},
        {"%1 %2", "%m %s", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        std::string format = c.format;
        bool datePart = !c.datePart;
        nvl::calcetta::impl::TranslateDateFormat(format, datePart);
        EXPECT_EQ(format, c.facet) << c.format;
        EXPECT_EQ(datePart, c.datePart) << c.format;
    }
}

TEST(DateTextFunctions, LocaleDateFormatsBecomePictures) {
    using nvl::calcetta::impl::TranslateLocaleDateFormat;
    EXPECT_EQ(TranslateLocaleDateFormat("%d/%m/%Y"), "dd/MM/yyyy");
    EXPECT_EQ(TranslateLocaleDateFormat("%m/%d/%y"), "MM/dd/yy");
    EXPECT_EQ(TranslateLocaleDateFormat("%e.%b %Y"), "dd.MMM yyyy");
    EXPECT_EQ(TranslateLocaleDateFormat("%Y-%m-%d %A"), "");
    EXPECT_EQ(TranslateLocaleDateFormat("%"), "");
}

TEST(DateTextFunctions, Results) {
    ExpectResults({
        {"DateValue(\"2024-03-15\", \"YYYY-MM-DD\")", CValue::type_Date, "2024-Mar-15"},
        {"DateValue(\"15-03-24\", \"DD-MM-YY\")", CValue::type_Date, "2024-Mar-15"},
        {"DateValue(\"15 March 2024\", \"D MMMM YYYY\")", CValue::type_Date, "2024-Mar-15"},
        {"DateValue(DateTime(2024, 1, 15, 23, 0, 0, \"EST-05\"), \"nonsense\")", CValue::type_Date,
         "2024-Jan-16"},
        {"TimeValue(DateTime(2024, 1, 15, 23, 0, 0, \"EST-05\"))", CValue::type_Time, "04:00:00"},
        {"TimeValue(\"12:30:45.5\")", CValue::type_Time, "12:30:45.500000"},
        {"TimeValue(\"07:05:09\", \"h:m:s\")", CValue::type_Time, "07:05:09"},
        {"StringToDateTime(\"12:30:00\", \"h:m:s\")", CValue::type_Time, "12:30:00"},
        {"StringToDateTime(\"2024-03-15 12:30:00\", \"YYYY-MM-DD h:m:s\")", CValue::type_DateTime,
         "2024-Mar-15 12:30:00 UTC"},
        {"Hour(StringToDateTime(\"2024-03-15 12:30:00 EST-05\", \"YYYY-MM-DD h:m:s Z\"))",
         CValue::type_Long, "17"},
        {"ReformatDateTime(\"2024-03-15 12:30:00\", \"YYYY-MM-DD h:m:s\", \"DD/MM/YYYY\")",
         CValue::type_String, "15/03/2024"},
    });
}

TEST(DateTextFunctions, Failures) {
    const std::string lead = "Cannot convert string to the desired type: ";
    const ErrorCase cases[] = {
        {"DateValue(\"2024-13-01\", \"YYYY-MM-DD\")",
         "Unable to convert [2024-13-01] to date with format [YYYY-MM-DD]->[%Y-%m-%d] - Month "
         "number is out of range 1..12"},
        {"DateValue(\"2024-02-30\", \"YYYY-MM-DD\")",
         "Unable to convert [2024-02-30] to date with format [YYYY-MM-DD]->[%Y-%m-%d] - Day of "
         "month is not valid for year"},
        // An empty format reads nothing, so there is no date to give.
        {"DateValue(\"2024-03-15\", \"\")",
         "Unable to convert [2024-03-15] to date with format []->[] - no date format"},
        {"StringToDateTime(\"2024-03-10 02:30:00 EST-05EDT,M3.2.0,M11.1.0\", "
         "\"YYYY-MM-DD h:m:s Z\")",
         "Unable to convert [2024-03-10 02:30:00 EST-05EDT,M3.2.0,M11.1.0] to date/time with "
         "format [YYYY-MM-DD h:m:s Z]->[%Y-%m-%d %H:%M:%S %ZP] - Time label given is invalid: "
         "time given: 2024-Mar-10 02:30:00"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(EvalError<CannotConvert>(c.formula), lead + c.what) << c.formula;
    }
    // Empty or unreadable texts fail; the messages name the text and formats.
    const ErrorCase prefixes[] = {
        {"DateValue(\"\", \"YYYY-MM-DD\")",
         "Unable to convert [] to date with format [YYYY-MM-DD]->[%Y-%m-%d] - "},
        {"TimeValue(\"   \")", "Unable to convert [   ] to time - "},
        {"TimeValue(\"x\", \"h:m\")",
         "Unable to convert [x] to time with format [h:m]->[%H:%M] - "},
        {"StringToDateTime(\"\", \"h:m:s\")",
         "Unable to convert [] to date/time with format [h:m:s]->[%H:%M:%S] - "},
        {"ReformatDateTime(\"soon\", \"YYYY-MM-DD\", \"DD/MM/YYYY\")",
         "Unable to convert [soon] to date/time with format [YYYY-MM-DD]->[%Y-%m-%d] - "},
    };
    for (const ErrorCase& c : prefixes) {
        EXPECT_EQ(EvalError<CannotConvert>(c.formula).rfind(lead + c.what, 0), 0u) << c.formula;
    }
}

// The one-argument DateValue reads the user's short-date picture from the runtime parameter.
TEST(DateTextFunctions, OneArgumentDateValueUsesTheShortDatePicture) {
    plexaro::testing::TempInstallation install;
    nvlconst::DestroyInstance();
    btl::BTLRegistryKey core(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true, true);
    core.WriteString("dd/MM/yyyy", "ShortDatePicture");
    EXPECT_EQ(Eval("DateValue(\"15/03/2024\")").GetRawString(), "2024-Mar-15");
    EXPECT_EQ(EvalError<CannotConvert>("DateValue(\"2024-03-15\")"),
              "Cannot convert string to the desired type: Unable to convert [2024-03-15] to "
              "date with format [DD/MM/YYYY]->[%d/%m/%Y] - Month number is out of range 1..12");
    core.WriteString("yyyy.MM.dd", "ShortDatePicture");
    EXPECT_EQ(Eval("DateValue(\"2024.03.15\")").GetRawString(), "2024-Mar-15");
    nvlconst::DestroyInstance();
}

}  // namespace
}  // namespace calcetta_test
