#pragma once

// CPvqlIn: the spreadsheet real-time input handler (class "PVQLI", default port "7789").
// Spreadsheets send error values that begin with '#': mode 0 stores them, 1 ignores them (the
// field keeps its value), 2 clears the field; empty values can be ignored too. Over-length
// validation is always on.

#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>

#include "Tc2iProgram.h"

class CPvqlIn : public CTc2iProgram {
public:
    CPvqlIn() : CTc2iProgram(ETcpInProgram::ePvqlIn) {}

    bool IsIgnoredFieldValue(const std::string& value) override {
        if (value.empty()) return m_ignoreEmptyValues;
        return m_hashValueMode == 1 && value[0] == '#';
    }
    bool IsClearingFieldValue(const std::string& value) override {
        return m_hashValueMode == 2 && !value.empty() && value[0] == '#';
    }
    void SetValueFilter(bool ignoreEmpty, int32_t hashMode) {
        m_ignoreEmptyValues = ignoreEmpty;
        m_hashValueMode = hashMode;
    }

protected:
    STc2iSettings ReadSettings(const std::string& text) override {
        CPvqlInHandlerConfig config;
        config.ReadText(text);
        if (!text.empty()) SetValueFilter(config.ignoreEmptyValues != 0, config.hashValueMode);
        STc2iSettings settings;
        settings.port = config.port;
        settings.validClients = config.ipFilter.GetAddresses();
        settings.activityLogging = config.activityLogging;
        settings.maxActivityLogMB = config.maxActivityLogMB;
        settings.clearIfNoConnections = config.clearIfNoConnections;
        settings.overLengthValidation = 1;
        return settings;
    }

private:
    bool m_ignoreEmptyValues = false;
    int32_t m_hashValueMode = 0;
};
