#pragma once

#include <PlexaroCore/AuditDataStore.h>

namespace auditsrv {

// What the audit server's client endpoints hand each received event to (on the audit server
// thread).
class IAuditServerSink {
public:
    virtual void OnAuditEvent(nvlaudit::CAuditDataStore& store) = 0;

protected:
    ~IAuditServerSink() = default;
};

}  // namespace auditsrv
