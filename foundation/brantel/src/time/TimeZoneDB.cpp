#include "time/TimeZoneDB.h"

#include <initializer_list>
#include <memory>

#include "Brantel/BTLTimeZone.h"

namespace btl {
namespace {

struct Group {
    const char* standard;
    const char* daylight;
    std::initializer_list<const char*> names;
};

// Windows names the zones by long names only; these are the usual abbreviations for them.
// Each name appears once; a name is either the full Windows name or its short form without
// "Standard Time".
const Group kGroups[] = {
    {"ACT", "", {"Western Brazilian Standard Time"}},
    {"AFT", "", {"Afghanistan", "Afghanistan Standard Time"}},
    {"AKST", "AKDT", {"Alaskan", "Alaskan Standard Time"}},
    {"AMT", "", {"Central Brazilian Standard Time"}},
    {"AMT", "AMST", {"Caucasus", "Caucasus Standard Time"}},
    {"ART", "", {"SA Eastern", "SA Eastern Standard Time"}},
    {"AST", "", {"Arab", "Arab Standard Time", "Saudi Arabia", "Saudi Arabia Standard Time"}},
    {"AST", "ADT", {"Arabic Standard Time", "Atlantic", "Atlantic Standard Time"}},
    {"AZOT", "AZOST", {"Azores", "Azores Standard Time"}},
    {"AZT", "AZST", {"Azerbaijan Standard Time"}},
    {"BDT", "", {"Central Asia", "Central Asia Standard Time"}},
    {"BRT", "BRST", {"E. South America", "E. South America Standard Time"}},
    {"CAT", "", {"South Africa", "South Africa Standard Time"}},
    {"CET",
     "CEST",
     {"Central Europe", "Central Europe Standard Time", "Central European",
      "Central European Standard Time", "Prague Bratislava", "Romance", "Romance Standard Time",
      "W. Europe", "W. Europe Standard Time", "Warsaw"}},
    {"ChST", "", {"West Pacific", "West Pacific Standard Time"}},
    {"CLT", "CLST", {"Pacific SA", "Pacific SA Standard Time"}},
    {"COT", "", {"SA Pacific", "SA Pacific Standard Time"}},
    {"CST",
     "",
     {"AUS Central", "AUS Central Standard Time", "Beijing", "Canada Central",
      "Canada Central Standard Time", "Central America Standard Time", "China",
      "China Standard Time", "Taipei", "Taipei Standard Time"}},
    {"CST",
     "CDT",
     {"Central", "Central Standard Time", "Central Standard Time (Mexico)", "Mexico",
      "Mexico Standard Time"}},
    {"CST", "CST", {"Cen. Australia", "Cen. Australia Standard Time"}},
    {"CVT", "", {"Cape Verde Standard Time"}},
    {"EAT", "", {"E. Africa", "E. Africa Standard Time"}},
    {"EET",
     "EEST",
     {"E. Europe", "E. Europe Standard Time", "Egypt", "Egypt Standard Time", "FLE",
      "FLE Standard Time", "GFT", "GFT Standard Time", "GTB", "GTB Standard Time",
      "Jordan Standard Time", "Middle East Standard Time"}},
    {"EST",
     "",
     {"E. Australia", "E. Australia Standard Time", "US Eastern", "US Eastern Standard Time"}},
    {"EST", "EDT", {"Eastern", "Eastern Standard Time"}},
    {"EST",
     "EST",
     {"AUS Eastern", "AUS Eastern Standard Time", "Sydney Standard Time", "Tasmania",
      "Tasmania Standard Time"}},
    {"FJT", "", {"Fiji", "Fiji Standard Time"}},
    {"GET", "GEST", {"Georgian Standard Time"}},
    {"GMT", "", {"Greenwich", "Greenwich Standard Time"}},
    {"GMT", "BST", {"GMT", "GMT Standard Time"}},
    {"GST", "", {"Arabian", "Arabian Standard Time", "Mid-Atlantic", "Mid-Atlantic Standard Time"}},
    {"HST", "", {"Hawaiian", "Hawaiian Standard Time"}},
    {"ICT", "", {"Bangkok", "Bangkok Standard Time", "SE Asia", "SE Asia Standard Time"}},
    {"IDLW", "", {"Dateline", "Dateline Standard Time"}},
    {"IRT", "", {"Iran", "Iran Standard Time"}},
    {"IST", "", {"India", "India Standard Time"}},
    {"IST", "IDT", {"Israel", "Israel Standard Time"}},
    {"JST", "", {"Tokyo", "Tokyo Standard Time"}},
    {"KRAT", "KRAST", {"North Asia Standard Time"}},
    {"KST", "", {"Korea", "Korea Standard Time"}},
    {"LKT", "", {"Sri Lanka", "Sri Lanka Standard Time"}},
    {"MMT", "", {"Myanmar Standard Time"}},
    {"MSK", "MSD", {"Russian", "Russian Standard Time"}},
    {"MST", "", {"US Mountain", "US Mountain Standard Time"}},
    {"MST",
     "MDT",
     {"Mexico Standard Time 2", "Mountain", "Mountain Standard Time",
      "Mountain Standard Time (Mexico)"}},
    {"NOVT", "NOVST", {"N. Central Asia Standard Time"}},
    {"NPT", "", {"Nepal Standard Time"}},
    {"NST", "NDT", {"Newfoundland", "Newfoundland Standard Time"}},
    {"NZST", "NZDT", {"New Zealand", "New Zealand Standard Time"}},
    {"PKT", "", {"West Asia", "West Asia Standard Time"}},
    {"PST", "PDT", {"Pacific", "Pacific Standard Time", "Pacific Standard Time (Mexico)"}},
    {"SBT", "", {"Central Pacific", "Central Pacific Standard Time"}},
    {"SGT", "", {"Singapore", "Singapore Standard Time"}},
    {"TOT", "", {"Tonga Standard Time"}},
    {"ULAT", "", {"North Asia East Standard Time"}},
    {"UTC", "", {"Coordinated Universal Time"}},
    {"VET", "", {"SA Western", "SA Western Standard Time"}},
    {"VLAT", "VLAST", {"Vladivostok", "Vladivostok Standard Time"}},
    {"WAT", "", {"W. Central Africa Standard Time"}},
    {"WAT", "WAST", {"Namibia Standard Time"}},
    {"WGT", "WGST", {"Greenland Standard Time"}},
    {"WST", "", {"Samoa", "Samoa Standard Time", "W. Australia", "W. Australia Standard Time"}},
    {"YAKT", "YAKST", {"Yakutsk", "Yakutsk Standard Time"}},
    {"YEKT", "YEKST", {"Ekaterinburg", "Ekaterinburg Standard Time"}},
};

}  // namespace

CTimeZoneDB::CTimeZoneDB() {
    for (const Group& group : kGroups) {
        for (const char* name : group.names) {
            m_rows.emplace(name, Abbreviations{group.standard, group.daylight});
        }
    }
}

const CTimeZoneDB::Abbreviations* CTimeZoneDB::Find(const std::string& zoneName) const {
    const auto it = m_rows.find(zoneName);
    return it == m_rows.end() ? nullptr : &it->second;
}

bool GetTimeZoneAbbreviation(const std::string& zoneName, std::string& abbreviation,
                             bool daylight) {
    const CTimeZoneDB::Abbreviations* row = CTimeZoneDB::Instance()->Find(zoneName);
    if (row == nullptr) return false;
    const std::string& found = daylight ? row->daylight : row->standard;
    if (found.empty()) return false;
    abbreviation = found;
    return true;
}

void ReleaseTimeZoneDB() {
    CTimeZoneDB::DestroyInstance();
}

}  // namespace btl
