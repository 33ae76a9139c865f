#pragma once

// CTcpIn: the TCP/IP input handler. A classic handler and a page formatting engine in one
// object: contributors connect to its port (CTCPServer), their messages are parsed and carried
// out on its records (CTcpInRecords, CPFSRecordStore) and answered "ACK" or "NAK" with the
// fault-tolerance suffix; an activity log and a trace port show what arrives.
//
// Settings come from the handler's private configuration (port "7777" by default) and the
// environment value "TCPI_LATENCY_ALARM" (milliseconds; 0 or absent: off).
//
// Threads: everything runs on the handler framework's event-loop thread. One object per
// process, created in main; it owns its server, trace server, activity log, templates and
// record store.

#include <PLXPageFormatEngine/PFSEngine.h>
#include <PlexaroClassicAdapter/HXBGHandler.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ActivityLog.h"
#include "PFSRecordStore.h"
#include "TCPServer.h"
#include "TcpInConfig.h"
#include "TcpInProtocol.h"
#include "TcpInRecords.h"
#include "TraceServer.h"

class CTcpIn : public nvlclassic::CHXBGHandler,
               public CPFSEngine,
               public ITcpInMessageSink,
               public ITcpInRecordWriter {
public:
    // Handler flags: input, ANSI field encoding, and bits the adapter only stores.
    static constexpr int kHandlerFlags = 0x8B1;
    static constexpr unsigned kResetCommand = 2000;
    static constexpr unsigned kEnableTracingCommand = 2001;
    static constexpr unsigned kDisableTracingCommand = 2002;
    static constexpr unsigned kClearRecordCommand = 3000;
    static constexpr uint16_t kRecordControlId = 502;
    // The handler's status group and its items (port, connection count, tracing).
    static constexpr uint16_t kStatusGroupMetadataId = 4600;
    static constexpr uint16_t kPortMetadataId = 4601;
    static constexpr uint16_t kConnectionsMetadataId = 4602;
    static constexpr uint16_t kTracingMetadataId = 4603;
    static constexpr uint16_t kTracingControlId = 501;

    CTcpIn();
    ~CTcpIn() override;

    // One contributor message; parses, carries out, replies and checks the latency.
    void ParseMessage(const char* body, uint32_t length, CTCPClient& client);
    // "ACK" or "NAK" with ".+" (no fault tolerance, or the active side) or ".-" (standby).
    std::string BuildAckReply() { return "ACK" + FtolSuffix(); }
    std::string BuildNakReply() { return "NAK" + FtolSuffix(); }

    bool StartServer();
    void StopServer();
    void EnableTracing();
    void DisableTracing();
    bool IsTracing() const { return m_trace != nullptr; }
    // The contributor server (null before start-up and after shut-down) and the trace server
    // (null while tracing is off).
    const CTCPServer* GetServer() const { return m_server.get(); }
    const CTraceServer* GetTraceServer() const { return m_trace.get(); }
    // The IDs of the status items made at start-up; all bits set until then (or when the
    // handler has no status tree).
    uint64_t GetTracingControlItemId() const { return m_tracingControlId; }
    uint64_t GetPortItemId() const { return m_portItemId; }
    uint64_t GetConnectionsItemId() const { return m_connectionsItemId; }
    uint64_t GetTracingItemId() const { return m_tracingItemId; }

protected:
    // Classic callbacks.
    void OnStartup(const qz::QZString& handlerConfig,
                   qz::TPtrDlistIterator<nvlclassic::CVSRecordDef>& recordDefs) override;
    void OnShutdown() override;
    void OnTimer() override;
    void OnCommand(unsigned int command, const char* recordSetName, const char* recordName,
                   const char* text1, const char* text2, int number1, int number2) override;
    void OnStaticRecordAdd(const qz::QZString& recordSetName,
                           const qz::QZString& recordName) override;
    void OnStaticRecordDrop(const qz::QZString& recordSetName,
                            const qz::QZString& recordName) override;
    int OnGetStatusPage(int pageIndex, qz::QZString& text) override { return 0; }
    void OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                              const nvldata::CRecordSet& recordSet,
                              const nvldata::CRecord& record) override;

    // Page formatting engine callbacks.
    void OnPFSRequestRecord(const char* recordSetName, const char* pageName, const char* recordName,
                            CPFSRecordToken* token) override;
    void OnPFSCloseRecord(const char* recordSetName, const char* recordName,
                          CPFSRecordToken* token) override;
    void OnPFSRequestChain(const char* recordSetName, const char* pageName, const char* chainName,
                           CPFSChainToken* token, int useFullSubj,
                           const char* shortLinkRecSeg) override;
    void OnPFSPublishPage(const char* recordSetName, const CPFSPageImage* page) override;

    // Contributor messages.
    void OnContributorMessage(const char* body, uint32_t length, CTCPClient& client) override {
        ParseMessage(body, length, client);
    }

    // Record writes, through the adapter.
    bool WriteRecord(const std::string& record, const std::string& recordSet,
                     const tcpin::TFieldList& fields, bool pageBased) override;
    void RemoveRecord(const std::string& record, const std::string& recordSet) override;
    bool IsPageBasedRecordSet(const std::string& recordSet) override;
    void TraceValue(const std::string& record, const std::string& field,
                    const std::string& value) override;

private:
    std::string FtolSuffix();
    // Logs and carries out one parsed message; sets `reply` when one is to be sent.
    void ProcessMessage(tcpin::CTcpInMessage& message, bool& replyWanted, std::string& reply,
                        const std::string& peer);
    void ReadTemplates();
    std::string RowFieldPrefixOf(const std::string& recordSet);
    void ClearAllRecords();
    void CreateStatusItems();
    // Sets one of the status items made at start-up; nothing before they exist.
    template <class V>
    void EditStatusItem(uint64_t id, const V& value);

    CTcpInHandlerConfig m_settings;
    uint32_t m_latencyAlarm_ms = 0;
    std::unique_ptr<CActivityLog> m_activityLog;
    std::unique_ptr<CTCPServer> m_server;
    std::unique_ptr<CTraceServer> m_trace;
    CPFSRecordStore m_store;
    CTcpInRecords m_records;
    tcpin::CTcpInMessage m_message;  // reused from message to message
    int32_t m_flushCounter = 0;
    uint64_t m_tracingControlId = ~uint64_t{0};
    uint64_t m_portItemId = ~uint64_t{0};
    uint64_t m_connectionsItemId = ~uint64_t{0};
    uint64_t m_tracingItemId = ~uint64_t{0};
};
