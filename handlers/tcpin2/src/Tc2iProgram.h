#pragma once

// CTc2iProgram: what the two TC2I handler programs share. It reads the handler's private
// configuration ("BinaryConfig") and each record set's ("RecsetBinaryConfig", "PageBinaryConfig"),
// creates the engine on the configured port, admits the configured clients, keeps the activity
// log, registers the allowed protocol revisions and follows configuration edits. The concrete
// program supplies its settings reader and defaults.
//
// Thread: the handler's event-loop thread.

#include <PlexaroTcpInConfig/TcpInConfig.h>

#include <cstdint>
#include <set>
#include <string>

#include "TcpInFrame/TcpInFrame.h"

namespace nvlcfg {
class CHandler;
class CRecordSet;
}  // namespace nvlcfg

// The handler settings both programs use, whatever block they come from.
struct STc2iSettings {
    std::string port;
    std::set<std::string> validClients;
    int32_t activityLogging = 0;
    int32_t maxActivityLogMB = 100;
    int32_t clearIfNoConnections = 0;
    int32_t overLengthValidation = 1;
};

class CTc2iProgram : public tcpi::CTcpInFrame {
public:
    explicit CTc2iProgram(ETcpInProgram program) : tcpi::CTcpInFrame(1), m_program(program) {}

    ETcpInProgram GetProgram() const { return m_program; }

protected:
    // The settings from the handler's "BinaryConfig" text (the defaults for an empty text).
    virtual STc2iSettings ReadSettings(const std::string& text) = 0;

    void OnConfigureEngine() override;
    void OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) override;
    void OnRecordSetEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         nvlcfg::CRecordSet::PropIds id) override;

private:
    // The handler's status page, under which the base files its connection items.
    void AddPrimaryStatusPage();
    std::string HandlerSettingsText(const nvlcfg::CHandler& handler);
    bool PersistenceEnabled(const nvlcfg::CHandler& handler);
    void ApplyActivityLogging(const STc2iSettings& settings);
    // `deferTimestamps`: queue them for the end of the configuration transaction.
    void ReadRecordSet(const nvlcfg::CRecordSet& recordSet, bool deferTimestamps);

    ETcpInProgram m_program;
};
