#include <PlexaroCore/FormatEngine.h>

#include <PlexaroCore/ValueCalendar.h>

#include <Brantel/BTLUtf8.h>

#include <boost/date_time/gregorian/conversion.hpp>

#include <optional>
#include <stdexcept>

#include "format/DateTimeExpansion.h"
#include "format/NumberText.h"

namespace nvldata {

namespace {

constexpr std::size_t c_workReserve = 100;

// The calendar date's fields; a special date throws Boost's "tm unable to handle ...".
void FillDate(const CValue::Date& date, format::CalendarFields& f) {
    if (date.is_special()) boost::gregorian::to_tm(date);  // throws with Boost's own text
    const auto ymd = date.year_month_day();
    f.m_year = ymd.year;
    f.m_month = ymd.month;
    f.m_day = ymd.day;
    f.m_weekday = date.day_of_week();
}

void FillClock(const CValue::Time& time, format::CalendarFields& f) {
    const auto magnitude = [](std::int64_t v) {
        return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    };
    f.m_hours = magnitude(time.hours());
    f.m_minutes = static_cast<unsigned>(magnitude(time.minutes()));
    f.m_seconds = static_cast<unsigned>(magnitude(time.seconds()));
    f.m_microseconds = static_cast<unsigned>(magnitude(time.fractional_seconds()));
}

// The wall-clock date and time of the date-time in its zone (its offset plus daylight saving
// when in force; no zone is UTC).
void FillLocal(const CValue::DateTime& dateTime, format::CalendarFields& f) {
    const boost::posix_time::ptime local = dateTime.local_time();
    FillDate(local.date(), f);
    FillClock(local.time_of_day(), f);
}

// A time value's hours, minutes and seconds without its sign; the calendar fields stay 0.
void FillTime(const CValue::Time& time, format::CalendarFields& f) {
    if (time.is_special()) {
        throw std::out_of_range(time.is_not_a_date_time()
                                    ? "tm unable to handle not-a-date-time value"
                                    : "tm unable to handle an infinite time value");
    }
    FillClock(time, f);
}

}  // namespace

CFormatEngine::CFormatEngine() {
    m_work.reserve(c_workReserve);
}

void CFormatEngine::SetRule(const CFormatRule& rule) {
    m_rule = rule;
}

bool CFormatEngine::Apply(const CValue& value, std::string& text, CValue::EOrigReprHint& hint,
                          const std::string* zone) {
    switch (m_rule.GetRuleType()) {
        case CFormatRule::rt_Date:
        case CFormatRule::rt_Time:
        case CFormatRule::rt_DateTime:
            return ApplyDateTimeRule(value, text, hint, zone);
        case CFormatRule::rt_Right4: {
            const std::string& raw = value.GetRawString();
            std::size_t errors = 0;
            const std::size_t characters = btl::utf8::CountUtf8Characters(raw, errors, false);
            if (characters > 4) {
                btl::utf8::Utf8Substr(text, raw, characters - 4, 4);
            } else {
                text = raw;
            }
            hint = value.GetOrigReprHint();
            return true;
        }
        default:
            if (text.empty()) text = value.GetRawString();
            ApplyNumberRule(text);
            hint = m_rule.GetResultEncoding(value.GetOrigReprHint());
            return true;
    }
}

bool CFormatEngine::ApplyNumberRule(std::string& text) {
    format::ApplyNumberLayout(m_rule.GetNumberFormat(), text, m_work);
    return true;
}

bool CFormatEngine::ApplyDateTimeRule(const CValue& value, std::string& text,
                                      CValue::EOrigReprHint& hint, const std::string* zone) {
    static const std::string c_noZone;
    const std::string& zoneText = zone != nullptr ? *zone : c_noZone;
    // The coercions work on a copy, so the caller's value never changes; a value that already
    // is of the kind the rule needs (and needs no zone change) is read in place.
    std::optional<CValue> copy;
    const CValue* source = &value;
    const auto coerced = [&]() -> CValue& {
        if (!copy) copy.emplace(value);
        source = &*copy;
        return *copy;
    };
    const CValue::EType type = value.GetType();
    format::CalendarFields fields;
    std::string_view abbreviation;
    switch (m_rule.GetRuleType()) {
        case CFormatRule::rt_Date:
            if (type != CValue::type_Date) coerced().CoerceToDate();
            FillDate(source->GetDate(), fields);
            break;
        case CFormatRule::rt_Time: {
            // A date-time shows its local time of day; what cannot become one is read as a
            // time (a time value cannot become a date-time).
            bool isDateTime = type == CValue::type_DateTime && zoneText.empty();
            if (!isDateTime && type != CValue::type_Time) {
                try {
                    coerced().CoerceToDateTime(zoneText);
                    isDateTime = true;
                } catch (...) {
                }
            }
            if (isDateTime) {
                FillLocal(source->GetDateTime(), fields);
            } else {
                if (type != CValue::type_Time) coerced().CoerceToTime();
                FillTime(source->GetTime(), fields);
            }
            break;
        }
        default: {
            if (type != CValue::type_DateTime || !zoneText.empty()) {
                coerced().CoerceToDateTime(zoneText);
            }
            const CValue::DateTime& dateTime = source->GetDateTime();
            FillLocal(dateTime, fields);
            m_work = dateTime.zone_abbrev();
            abbreviation = m_work;
            break;
        }
    }
    format::ExpandDateTimePattern(m_rule.GetDateTimeFormat(), fields, abbreviation, text);
    hint = m_rule.GetResultEncoding(source->GetOrigReprHint());
    return true;
}

bool CFormatEngine::RemoveExponent(std::string& text, bool utf8) {
    return ShiftDecimal(text, 0, utf8);
}

bool CFormatEngine::ShiftDecimal(std::string& text, std::int32_t shift, bool utf8) {
    return format::ShiftDecimal(text, shift, utf8);
}

void CFormatEngine::ReapplyScientificNotation(std::string& text, std::uint64_t width) {
    format::ReapplyScientificNotation(text, width);
}

}  // namespace nvldata
