#pragma once

// What the active and the editable configuration threads share: each keeps a link of its own
// to the audit server, and runs its event loop so that an exception escaping the loop is logged
// and stops the service rather than ending the thread silently.

#include <ConfigAudit/AuditClient.h>

#include <memory>

namespace btl {
class BTLEventManager;
}

// A connector already asked to connect, or null (with an error line) when the configured audit
// address is invalid.
std::unique_ptr<auditsrv::CAuditClientConnector> ConnectToAuditServer(btl::BTLEventManager& em);

// Runs the loop until it is stopped; `owner` names the thread's class in the error lines.
void RunConfigurationLoop(btl::BTLEventManager& em, const char* owner);
