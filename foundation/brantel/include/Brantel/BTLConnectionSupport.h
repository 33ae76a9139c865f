#pragma once

// What the client connector and endpoint acceptor templates (BTLClientConnector.h,
// BTLEndpointAcceptors.h) share: registering a link object with an event manager, disposing of
// a replaced one, and starting a listener with the acceptors' log lines. Programs use the
// templates, not these helpers.
//
// Threads: every helper runs on the thread of the event manager it is given.

#include <string>

#include "Brantel/BTLDeferDelete.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"

namespace btl {

// `text`, then ": " and `detail` when one is given: the texts of the connectors' exceptions.
inline std::string TextWithDetail(const char* text, const char* detail) {
    std::string result(text);
    if (detail != nullptr) {
        result += ": ";
        result += detail;
    }
    return result;
}

// Registers a connector, acceptor or channel with `eventManager` as object and as its own sink.
// When the event manager refuses (it watches BTLEventManager::kMaxObjects objects already),
// logs an error naming the connection `name` and returns false.
bool RegisterLinkObject(BTLEventManager& eventManager, IBTLKernelObject* object,
                        IBTLEventManagerSink* sink, const std::string& name);

template <class T>
bool RegisterLinkObject(BTLEventManager& eventManager, T* object, const std::string& name) {
    return RegisterLinkObject(eventManager, object, object, name);
}

// Unregisters `object` from `eventManager` (when one is given and the object exists).
inline void UnregisterLinkObject(BTLEventManager* eventManager, const IBTLKernelObject* object) {
    if (eventManager != nullptr && object != nullptr) eventManager->UnregisterObject(object);
}

// Takes `object` out of its owner's member and deletes it: at the end of the current loop turn
// of `eventManager` when one is given (the owner may be replacing it from inside a callback
// that runs through it), at once otherwise.
template <class T>
void DisposeLinkObject(BTLEventManager* eventManager, T*& object) {
    T* doomed = object;
    object = nullptr;
    if (doomed == nullptr) return;
    if (eventManager != nullptr) {
        eventManager->DeferDelete(new TDeferDelete<T>(doomed));
    } else {
        delete doomed;
    }
}

// What StartEndpointListening achieved.
enum class BTLListenResult {
    eNoAcceptor,  // no acceptor exists for the address's protocol (error logged)
    eRefused,     // the acceptor would not listen (warning logged; the acceptor is kept)
    eListening,   // listening (message logged)
};

// Creates the acceptor for `address` (the window-message kind when `eventManager` is null),
// holding it in `acceptor` (an acceptor held before is unregistered and deleted first), starts
// it listening for `sink` and then registers it with `eventManager` when one is given (some
// transports have no handle before they listen). A refused registration closes the acceptor
// again and counts as a refused Listen.
// Log lines: error "Connection [%s] unable to create acceptor on address [%s]", message
// "Connection [%s] listening for connections on [%s]...", warning "Connection [%s] unable to
// listen for connections on [%s] - will retry shortly".
BTLListenResult StartEndpointListening(const std::string& name, BTLEventManager* eventManager,
                                       const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink,
                                       IBTLIpcAcceptor*& acceptor);

}  // namespace btl
