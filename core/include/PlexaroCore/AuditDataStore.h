#pragma once

// nvlaudit::CAuditDataStore: one audit event — a configuration change log or a handler and
// Kernel log, a command log, or a change log and a command log — filled where the event
// happens, streamed to the audit server, read back there and replayed onto its writers.
//
// The store owns its logs. Creating a second log of a kind replaces and destroys the first
// (a store holds one event). Change type 8 makes a handler and Kernel log; any other type a
// configuration change log.
//
// Stream form: a contents byte (1: a configuration change log follows, 4: a handler and Kernel
// log follows, 2: a command log follows; 1 and 4 never together; 0: empty), then the change
// log, then the command log. Reading follows the same order; contents with both 1 and 4 throw
// CAuditStreamException, a short stream btl::BTLBufferUnderrunException (the store is then
// incomplete and is to be discarded).

#include <PlexaroCore/AuditCommandLog.h>
#include <PlexaroCore/AuditRecords.h>

#include <memory>

namespace nvlaudit {

class CAuditDataStore : public TAuditConfigChangeManager<IAuditConfigChangeLog, CAuditCommandLog>,
                        public btl::IBTLPersist {
public:
    enum EChangeLogKind : std::int32_t { ConfigChangeLog = 0, HandlerAndKernelLog = 1 };

    CAuditDataStore();
    CAuditDataStore(const CAuditDataStore&) = delete;
    CAuditDataStore& operator=(const CAuditDataStore&) = delete;
    ~CAuditDataStore() override;

    // The command log's time, else the change log's, else all zeros.
    const btl::SYSTEMTIME& GetAuditTime() const;
    // The logs, or null.
    const CAuditCommandLog* GetCommandLog() const { return m_commandLog.get(); }
    const CAuditChangeLog* GetChangeLog() const { return m_changeLog.get(); }
    EChangeLogKind GetChangeLogKind() const { return m_kind; }

    // Replays the event onto the manager: the command log (after its description is made
    // with the decoder), then the change log, then the manager's CloseChangeLog.
    void ReplayEvents(IAuditConfigChangeManager* manager,
                      IAuditCommandIdentificationDecoder* decoder);

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

protected:
    IAuditConfigChangeLog* CreateAuditChangeLogImpl(EConfigChangeType type, const std::string& user,
                                                    const btl::SYSTEMTIME& time) override;
    CAuditCommandLog* CreateAuditCommandLogImpl(EConfigChangeType type, const std::string& user,
                                                const btl::SYSTEMTIME& time) override;
    void CloseChangeLogImpl() override {}

private:
    std::unique_ptr<CAuditCommandLog> m_commandLog;
    std::unique_ptr<CAuditChangeLog> m_changeLog;
    EChangeLogKind m_kind = ConfigChangeLog;
};

}  // namespace nvlaudit
