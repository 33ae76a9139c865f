// DateValue, TimeValue, StringToDateTime and ReformatDateTime: text to calendar values in the
// engine's format tokens ("YYYY", "MM", "DD", "h", "m", "s", ...), read by Boost's input facets.

#include "DateTextFunctions.h"

#include "Coercion.h"
#include "DateTimeSupport.h"
#include "FormatFunctions.h"
#include "OperatorNodes.h"
#include "ShortDatePicture.h"

#include <PlexaroCore/ValueCalendar.h>

#include <Brantel/BTLStringUtils.h>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/local_time/local_time.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <locale>
#include <sstream>

namespace nvl::calcetta::impl {

using nvldata::CValue;
namespace pt = boost::posix_time;
namespace gr = boost::gregorian;
namespace lt = boost::local_time;

namespace {

// Replaces every occurrence from left to right without looking again at inserted text.
void ReplaceAll(std::string& text, const char* from, const char* to) {
    const std::string f(from);
    const std::string t(to);
    for (size_t p = text.find(f); p != std::string::npos; p = text.find(f, p + t.size())) {
        text.replace(p, f.size(), t);
    }
}

template <class Facet>
std::istringstream& PrepareStream(std::istringstream& stream, Facet* facet) {
    stream.imbue(std::locale(std::locale::classic(), facet));
    stream.exceptions(std::ios_base::failbit);
    return stream;
}

[[noreturn]] void ThrowUnable(const char* what, const std::string& text, const std::string& format,
                              const std::string& facetFormat, const std::string& description) {
    std::string detail;
    btl::FormatString(detail, "Unable to convert [%s] to %s with format [%s]->[%s] - %s",
                      text.c_str(), what, format.c_str(), facetFormat.c_str(), description.c_str());
    throw CannotConvert(detail);
}

class CFunctionDateValue : public CFunctionBase<CFunctionDateValue, 1, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        if (v[0].GetType() == CValue::type_Date || v[0].GetType() == CValue::type_DateTime) {
            v[0].CoerceToDate();
            return result.SetDate(v[0].GetDate());
        }
        const std::string& text = ArgumentText(v[0]);
        std::string format;
        if (v.size() == 2) {
            format = ArgumentText(v[1]);
        } else {
            format = ShortDatePicture();
            std::transform(format.begin(), format.end(), format.begin(), [](char c) {
                return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            });
        }
        std::string facetFormat = format;
        bool datePart = false;
        TranslateDateFormat(facetFormat, datePart);
        // An empty format reads nothing and would give a date that was never in the text.
        if (format.empty()) ThrowUnable("date", text, format, facetFormat, "no date format");
        try {
            std::istringstream stream(text);
            PrepareStream(stream, new gr::date_input_facet(facetFormat));
            gr::date d(boost::date_time::not_a_date_time);
            stream >> d;
            return result.SetDate(d);
        } catch (const std::exception& e) {
            ThrowUnable("date", text, format, facetFormat, DescribeFailure(e));
        }
    }
};

class CFunctionTimeValue : public CFunctionBase<CFunctionTimeValue, 1, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        if (v[0].GetType() == CValue::type_Time || v[0].GetType() == CValue::type_DateTime) {
            v[0].CoerceToTime();
            return result.SetTime(v[0].GetTime());
        }
        const std::string& text = ArgumentText(v[0]);
        const bool hasFormat = v.size() == 2;
        const std::string format = hasFormat ? ArgumentText(v[1]) : std::string();
        std::string facetFormat = format;
        bool datePart = false;
        TranslateDateFormat(facetFormat, datePart);
        try {
            std::istringstream stream(text);
            auto* facet = new pt::time_input_facet();
            if (hasFormat) facet->time_duration_format(facetFormat.c_str());
            PrepareStream(stream, facet);
            pt::time_duration span(boost::date_time::not_a_date_time);
            stream >> span;
            return result.SetTime(span);
        } catch (const std::exception& e) {
            if (hasFormat) ThrowUnable("time", text, format, facetFormat, DescribeFailure(e));
            std::string detail;
            btl::FormatString(detail, "Unable to convert [%s] to time - %s", text.c_str(),
                              DescribeFailure(e).c_str());
            throw CannotConvert(detail);
        }
    }
};

}  // namespace

void TranslateDateFormat(std::string& format, bool& datePart) {
    datePart = format.find("YY") != std::string::npos || format.find("MM") != std::string::npos ||
               format.find('D') != std::string::npos;
    static constexpr const char* c_steps[][2] = {
        {"YYYY", "%Y"}, {"YY", "%y"}, {"MMMM", "%B"}, {"MMM", "%b"}, {"MM", "%1"},
        {"M", "%1"},    {"DD", "%d"}, {"D", "%d"},    {"h", "%H"},   {"m", "%M"},
        {"s.f", "%2"},  {"s", "%S"},  {"Z", "%ZP"},   {"%1", "%m"},  {"%2", "%s"},
    };
    for (const auto& step : c_steps) ReplaceAll(format, step[0], step[1]);
}

CValue& CFunctionStringToDateTime::Evaluate(CValue& result, IFieldLookup& lookup) {
    auto& v = EvaluateArguments(lookup);
    const std::string& text = ArgumentText(v[0]);
    const std::string& format = ArgumentText(v[1]);
    std::string facetFormat = format;
    bool datePart = false;
    TranslateDateFormat(facetFormat, datePart);
    try {
        std::istringstream stream(text);
        PrepareStream(stream, new pt::time_input_facet(facetFormat));
        lt::local_date_time instant(boost::date_time::not_a_date_time);
        stream >> instant;
        result.SetDateTime(instant);
        if (!datePart) result.CoerceToTime();
        return result;
    } catch (const std::exception& e) {
        ThrowUnable("date/time", text, format, facetFormat, DescribeFailure(e));
    }
}

namespace {

class CFunctionReformatDateTime : public CFunctionBase<CFunctionReformatDateTime, 3, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    // Parsed as StringToDateTime does, then rendered by a Format node of its own.
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        CFunctionStringToDateTime parse({m_arguments[0], m_arguments[1]});
        parse.Evaluate(result, lookup);
        CFunctionFormat format({std::make_shared<CValueHolder>(result), m_arguments[2]});
        return format.Evaluate(result, lookup);
    }
};

}  // namespace

void RegisterDateTextFunctions() {
    Register<CFunctionStringToDateTime>("StringToDateTime");
    Register<CFunctionReformatDateTime>("ReformatDateTime");
    Register<CFunctionDateValue>("DateValue");
    Register<CFunctionTimeValue>("TimeValue");
}

}  // namespace nvl::calcetta::impl
