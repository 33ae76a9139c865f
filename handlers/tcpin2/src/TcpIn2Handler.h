#pragma once

// CTcpIn2: the TCP/IP input handler version 2 (class "TC2I", default port "7788").

#include "Tc2iProgram.h"

class CTcpIn2 : public CTc2iProgram {
public:
    CTcpIn2() : CTc2iProgram(ETcpInProgram::eTcpIn2) {}

protected:
    STc2iSettings ReadSettings(const std::string& text) override {
        CTcpIn2HandlerConfig config;
        config.ReadText(text);
        STc2iSettings settings;
        settings.port = config.port;
        settings.validClients = config.ipFilter.GetAddresses();
        settings.activityLogging = config.activityLogging;
        settings.maxActivityLogMB = config.maxActivityLogMB;
        settings.clearIfNoConnections = config.clearIfNoConnections;
        settings.overLengthValidation = config.overLengthValidation;
        return settings;
    }
};
