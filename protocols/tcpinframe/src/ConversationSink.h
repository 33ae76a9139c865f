#pragma once

// The conversation sink of a TC2I handler and the three visitors that apply one command each
// to the handler's data-model records.

#include <string>

#include "PlexaroTcpInEngine/TcpiEngine.h"

namespace nvldata {
class CData;
class CHandler;
}  // namespace nvldata

namespace tcpi {

class CTcpInFrame;

class CConversationSinkImpl_v1 : public IConversationSink_v1 {
public:
    CConversationSinkImpl_v1(CTcpInFrame& handler, nvldata::CData& data,
                             nvldata::CHandler& dataHandler)
        : m_handler(handler), m_data(data), m_dataHandler(dataHandler) {}

    bool OnSynchronize(synccommand::CCommand& command, std::string& error,
                       CConversation_v1& conversation) override;
    bool OnFieldUpdate(fieldupdatecommand::CCommand& command, std::string& error,
                       CConversation_v1& conversation) override;
    bool OnRecordUpdate(recupdatecommand::CCommand& command, std::string& error,
                        CConversation_v1& conversation) override;

private:
    CTcpInFrame& m_handler;
    nvldata::CData& m_data;
    nvldata::CHandler& m_dataHandler;
};

}  // namespace tcpi
