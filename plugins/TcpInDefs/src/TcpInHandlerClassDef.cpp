#include "TcpInHandlerClassDef.h"

#include "TcpInConfig.h"

#include <cstdio>
#include <string>

namespace {

// Each entry: name, width of a row in characters, number of rows (the kit's first number is the
// width, whatever its field is called).
PageTypeInfo g_pageTypes[] = {
    {"Small - 64x14 Page", 64, 14},
    {"Large - 80x25 Page", 80, 25},
};
constexpr std::int32_t kPageTypeCount = 2;

const char* YesNo(std::int32_t flag) {
    return flag != 0 ? "Yes" : "No";
}

void Append(std::string& summary, const char* label, const std::string& value) {
    summary.append(label).append("=").append(value).append("|");
}

std::string Text(const qz::QZString& s) {
    return std::string(s.data(), s.length());
}

qz::QZString ToQZ(const std::string& s) {
    return qz::QZString(s.data(), s.size());
}

}  // namespace

std::int32_t CTcpInHandlerClassDef::GetHandConfigSummary(qz::QZString& config,
                                                         qz::QZString& summary) {
    if (config.length() == 0) {
        summary = "Not=Configured";
        return 1;
    }
    CTcpInHandlerConfig handler;
    handler.Read(config);
    std::string text;
    Append(text, "TCP Port", Text(handler.port));
    Append(text, "Activity Logging", handler.activityLogging != 0 ? "Enabled" : "Disabled");
    Append(text, "Maximum Activity Log", std::to_string(handler.maxActivityLogMB) + "MB");
    Append(text, "Connection Inactivity Timeout",
           handler.disconnectIfNoMessages != 0
               ? std::to_string(handler.inactivityTimeoutSec) + " seconds"
               : std::string("Disabled"));
    Append(text, "Clear if no connections?", YesNo(handler.clearIfNoConnections));
    summary = ToQZ(text);
    return 5;
}

int CTcpInHandlerClassDef::GetTmplConfigSummary(qz::QZString& summary, std::int32_t pageType,
                                                qz::QZString config, qz::QZString pageConfig,
                                                int dynamic, int) {
    if (dynamic != 0) {
        if (config.length() == 0) {
            summary = "Record Set=Not configured";
            return 0;
        }
        CTcpInDynamicConfig recordSet;
        recordSet.Read(config);
        summary = ToQZ("Chain Name= " + Text(recordSet.chainName));
        return 1;
    }
    if (pageType != -1) {
        if (pageConfig.length() == 0) {
            summary = "Record Set=Not configured";
            return 0;
        }
        CTcpInPageConfig page;
        page.Read(pageConfig);
        summary = ToQZ("Field Prefix= " + Text(page.rowPrefix) +
                       "|Pad Row Numbers=" + YesNo(page.padRowNumbers));
        return 1;
    }
    return 0;
}

std::int32_t CTcpInHandlerClassDef::GetPageTypeInfo(PageTypeInfo*& table) {
    table = g_pageTypes;
    return kPageTypeCount;
}

void CTcpInHandlerClassDef::GetPageTypeRecords(int pageType, const qz::QZString& pageConfig,
                                               std::list<PageTypeRecord>& records) {
    if (pageType < 0 || pageType >= kPageTypeCount) return;
    // Unlike a new record set's page, an unconfigured one names its rows by number alone.
    CTcpInPageConfig page;
    page.rowPrefix = qz::QZString();
    if (pageConfig.length() != 0) page.Read(pageConfig);
    const std::int32_t width = g_pageTypes[pageType].rows;
    const std::int32_t height = g_pageTypes[pageType].columns;
    const std::string prefix = Text(page.rowPrefix);
    char name[32];
    for (std::int32_t row = 1; row <= height; ++row) {
        std::snprintf(name, sizeof name, page.padRowNumbers != 0 ? "%02d" : "%d", row);
        PageTypeRecord record;
        record.name = prefix + name;
        record.row = row - 1;
        record.column = 0;
        record.length = width;
        records.push_back(record);
    }
}
