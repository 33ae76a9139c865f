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
// engine (SetEngine) and registers the allowed revisions.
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
    struct STimestampSpec {
        std::string recordSetName;
        std::string triggerFieldName;
        std::string timestampFieldName;
    };

    explicit CTcpInFrame(std::int32_t mode);
    ~CTcpInFrame() override;

    static CTcpInFrame* Instance() { return m_pInstance; }

    CEngine* GetEngine() const { return m_engine.get(); }
    void SetEngine(std::unique_ptr<CEngine> engine) { m_engine = std::move(engine); }
    bool GetEnableOverLengthFieldValidation() const { return m_overLengthValidation; }
    void SetEnableOverLengthFieldValidation(bool on) { m_overLengthValidation = on; }
    bool GetClearRecordsWhenNoClients() const { return m_clearWhenNoClients; }
    void SetClearRecordsWhenNoClients(bool on) { m_clearWhenNoClients = on; }

    // The trigger field of a record set stamps the timestamp field (the last one added wins).
    void AddTimestampField(const STimestampSpec& spec);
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
    void OnUpdateConnectedClientCount(uint64_t count) override { m_connectedClients = count; }
    void OnUpdateTCPPort() override {}

    uint64_t GetConnectedClientCount() const { return m_connectedClients; }

    // Adds the timestamp specifications queued while a configuration transaction ran.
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

    std::vector<STimestampSpec> m_pendingTimestamps;

private:
    static CTcpInFrame* m_pInstance;

    std::unique_ptr<CEngine> m_engine;
    bool m_clearWhenNoClients = false;
    bool m_overLengthValidation = true;
    uint64_t m_connectedClients = 0;
    // Record set -> client row name -> row field name.
    std::map<std::string, std::map<std::string, std::string>> m_pageRows;
    // Record set -> trigger field -> timestamp field.
    std::map<std::string, std::map<std::string, std::string>> m_timestamps;
};

}  // namespace tcpi
