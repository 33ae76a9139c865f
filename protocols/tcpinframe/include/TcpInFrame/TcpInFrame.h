#pragma once

// tcpi::CTcpInFrame: the handler-framework base of the TC2I input handlers. It owns the TC2I
// engine, answers it as its IEngineSink, and gives each client conversation a sink that
// applies SYNCHRONIZE, FIELD UPDATE and RECORD UPDATE commands to the handler's own records,
// one data transaction per command (what was changed before a refused element stays changed).
//
// Rules: static record sets take field updates for their configured records only; dynamic
// record sets take added, dropped and synchronised records up to their maximum; page-based
// record sets take row names that the record set's page-row map turns into row fields; record
// sets produced by page building, calculated fields and over-length values are refused; a
// configured timestamp field is stamped when its trigger field is updated in a dynamic record
// set; all records can be cleared when the last client leaves.
//
// The concrete handler implements OnConfigureEngine: it reads its configuration, creates the
// engine (SetEngine), registers the allowed revisions and names its status page
// (SetPrimaryStatusPageId).
//
// Status and control: at start-up the port (control 200: command 1 resets every connection),
// connected-clients and tracing (control 201: command 2 traces, 3 stops) items join the
// handler's status tree, grouped under the primary status page when it exists; every record
// item takes control 202 (command 1 clears the record).
//
// Thread: the handler's event-loop thread; one object per process.

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/ConfigChange.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlexaroTcpInEngine/TcpiEngine.h"

namespace nvldata {
class CFieldDef;
}

namespace tcpi {

class CTcpInFrame : public nvlhand::CHandlerBase, public IEngineSink, public nvlcfg::IConfigChange {
public:
    struct STimestampRule {
        std::string recordSetName;
        std::string triggerFieldName;
        std::string timestampFieldName;
    };

    static constexpr std::uint16_t c_portControlId = 200;
    static constexpr std::uint16_t c_tracingControlId = 201;
    static constexpr std::uint16_t c_recordControlId = 202;
    static constexpr std::uint64_t c_noItem = ~std::uint64_t{0};

    explicit CTcpInFrame(std::int32_t mode);
    ~CTcpInFrame() override;

    static CTcpInFrame* Instance() { return m_pInstance; }

    CEngine* GetEngine() const { return m_engine.get(); }
    void SetEngine(std::unique_ptr<CEngine> engine) { m_engine = std::move(engine); }
    bool GetEnableOverLengthFieldValidation() const { return m_overLengthValidation; }
    void SetEnableOverLengthFieldValidation(bool on) { m_overLengthValidation = on; }
    bool GetClearRecordsWhenNoClients() const { return m_clearWhenNoClients; }
    void SetClearRecordsWhenNoClients(bool on) { m_clearWhenNoClients = on; }
    // The handler status item under which the port, clients and tracing items are grouped.
    void SetPrimaryStatusPageId(std::uint64_t id) { m_primaryStatusPageId = id; }
    // The IDs of those items below the handler's status root; c_noItem before start-up.
    std::uint64_t GetPortItemId() const { return m_portItemId; }
    std::uint64_t GetConnectedClientsItemId() const { return m_clientsItemId; }
    std::uint64_t GetTracingItemId() const { return m_tracingItemId; }

    // The trigger field of a record set stamps the timestamp field (the last one added wins).
    void AddTimestampField(const STimestampRule& rule);
    void ClearAllTimestampFields(const std::string& recordSetName);
    // Client row names "<prefix><i>" (i padded to two digits when asked) for rows 1..height.
    void SetPageRowMapping(const std::string& recordSetName, const std::string& prefix,
                           bool padRowNumbers, std::int32_t pageHeight);
    void SetClientCanContribute(const std::set<std::string>& addresses,
                                const std::string& recordSetName);
    // Clears one record on the input layer, in a data transaction.
    void ClearRecord(nvldata::CRecord& record);

    // Values the concrete handler skips or turns into a clearing of the field.
    virtual bool IsIgnoredFieldValue(const std::string& value) { return false; }
    virtual bool IsClearingFieldValue(const std::string& value) { return false; }

    // IEngineSink.
    bool IsActiveServer() override;
    bool ProtocolLoggingOn() override;
    void NoClientsConnected() override;
    void GetSink(IConversationSink_v1*& sink, bool& callerOwns) override;
    void OnUpdateConnectedClientCount(uint64_t count) override;
    void OnUpdateTCPPort() override;

    // Operator commands on controls 200, 201 and 202; others are refused with an error line.
    void OnCommand(std::uint64_t command, std::uint64_t option,
                   const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                   nvldata::CRecordSet* recordSet, nvldata::CRecord* record) override;
    void OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                              const nvldata::CRecordSet& recordSet,
                              const nvldata::CRecord& record) override;
    // The record command (control 202): command 1 clears `record`.
    void DoRecordOperation(std::uint64_t command, nvldata::CRecord* record);

    uint64_t GetConnectedClientCount() const { return m_connectedClients; }

    // Adds the timestamp rules queued while a configuration transaction ran.
    void OnConfigXactComplete(const nvlcfg::CConfig& config) override;

    // Used by the conversation sink.
    const std::map<std::string, std::string>* FindPageRowMapping(const std::string& set) const;
    void UpdateTimestampField(nvldata::CRecord& record, const nvldata::CFieldDef& trigger);

protected:
    void OnStartup() override;
    void OnTimerTick() override;
    void OnStopRequested(std::uint32_t ms) override;
    void OnShutdown() override;

    virtual void OnConfigureEngine() = 0;

    std::vector<STimestampRule> m_pendingTimestamps;

private:
    static CTcpInFrame* m_pInstance;

    void BuildStatusItems();
    void UpdateTracingItem();

    std::unique_ptr<CEngine> m_engine;
    bool m_clearWhenNoClients = false;
    bool m_overLengthValidation = true;
    uint64_t m_connectedClients = 0;
    std::uint64_t m_portItemId = c_noItem;
    std::uint64_t m_clientsItemId = c_noItem;
    std::uint64_t m_primaryStatusPageId = c_noItem;
    std::uint64_t m_tracingItemId = c_noItem;
    // Record set -> client row name -> row field name.
    std::map<std::string, std::map<std::string, std::string>> m_pageRows;
    // Record set -> trigger field -> timestamp field.
    std::map<std::string, std::map<std::string, std::string>> m_timestamps;
};

}  // namespace tcpi
