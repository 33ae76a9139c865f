#pragma once

// auditsrv::CAuditServerThread: the Configuration Server's audit server. A thread of its own
// listens on the audit address (nvlconst::GetAuditServerClientIPC, "lx:localhost:auditsrv"),
// accepts any number of audit clients and writes every event they send to "Audit.txt" (text)
// and then "Audit.aff" (enciphered), completing identified commands with their descriptions
// from the control dictionary. The salt and hash of a password change are masked before
// either log sees them.
//
// Construction starts the thread; destruction stops it (5 s grace in an accelerated shutdown,
// 30 s otherwise, then the thread is ended). A failure writing one event is logged and the
// server goes on with the next one. Constructor and destructor on the owning thread; all else
// on the audit server thread.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLThread.h>
#include <Brantel/BTLWaitableTimer.h>
#include <MetaDictionary/MetadataAccess.h>
#include <PlexaroCore/AuditCommandLog.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ConfigAudit/AuditBinaryWriter.h"
#include "ConfigAudit/AuditServerSink.h"
#include "ConfigAudit/AuditTextWriter.h"

template <class E>
class TMultiClientAcceptor;

namespace auditsrv {

class CAuditServerEndpoint;

class CAuditServerThread final : public btl::BTLThread,
                                 public btl::IBTLEventManagerSink,
                                 public nvlaudit::IAuditCommandIdentificationDecoder,
                                 public IAuditServerSink {
public:
    // The parameters of the password change command: control 53, command 0, whose second and
    // third parameters are the salt and the password hash.
    static constexpr std::uint64_t c_passwordControlId = 53;
    static constexpr std::uint64_t c_passwordCommandId = 0;
    static constexpr const char* c_maskedValue = "********";

    // `acceleratedShutdown` tells the destructor which grace time applies. Throws
    // btl::BTLWTmrCreateException, btl::BTLThreadStartException.
    explicit CAuditServerThread(bool (*acceleratedShutdown)() = nullptr);
    ~CAuditServerThread() override;
    CAuditServerThread(const CAuditServerThread&) = delete;
    CAuditServerThread& operator=(const CAuditServerThread&) = delete;

    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override;

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    bool OnObjectAbandoned(const btl::IBTLKernelObject*) override { return true; }

    std::string DecodeCommand(const nvlaudit::CAuditCommandIdentification& identification,
                              AuditNameValueList& parameters) override;
    void OnAuditEvent(nvlaudit::CAuditDataStore& store) override;

    // The control dictionary (filled when the thread starts).
    const nvl::metadatadict::CMetadataAccess& GetDictionary() const { return m_dictionary; }

private:
    using Acceptor = TMultiClientAcceptor<CAuditServerEndpoint>;

    btl::BTLEventManager m_eventManager;
    btl::BTLWaitableTimer m_timer;
    CAuditTextWriter m_textWriter;
    CAuditBinaryWriter m_binaryWriter;
    nvl::metadatadict::CMetadataAccess m_dictionary;
    std::unique_ptr<Acceptor> m_acceptor;
    bool (*m_acceleratedShutdown)();
    bool m_started = false;
};

}  // namespace auditsrv
