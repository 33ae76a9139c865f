#include "Brantel/BTLConnectionSupport.h"

#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLLogging.h"

namespace btl {

bool RegisterLinkObject(BTLEventManager& eventManager, IBTLKernelObject* object,
                        IBTLEventManagerSink* sink, const std::string& name) {
    if (eventManager.RegisterObject(object, sink)) return true;
    LogErr("Connection [%s] unable to register with the event manager (at most %zu objects)",
           name.c_str(), BTLEventManager::kMaxObjects);
    return false;
}

BTLListenResult StartEndpointListening(const std::string& name, BTLEventManager* eventManager,
                                       const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink,
                                       IBTLIpcAcceptor*& acceptor) {
    const std::string text = address.ToString();
    UnregisterLinkObject(eventManager, acceptor);
    delete acceptor;
    acceptor = BTLIpcFactory::CreateAcceptor(address, eventManager == nullptr);
    if (acceptor == nullptr) {
        LogErr("Connection [%s] unable to create acceptor on address [%s]", name.c_str(),
               text.c_str());
        return BTLListenResult::eNoAcceptor;
    }
    // Listening comes first: some transports have no handle to wait on before they listen.
    bool listening = acceptor->Listen(address, sink);
    if (listening && eventManager != nullptr &&
        !RegisterLinkObject(*eventManager, acceptor, name)) {
        // Unwatched, it could never accept: a refusal, tried again later.
        acceptor->Close();
        listening = false;
    }
    if (listening) {
        LogMsg("Connection [%s] listening for connections on [%s]...", name.c_str(), text.c_str());
        return BTLListenResult::eListening;
    }
    LogWarn("Connection [%s] unable to listen for connections on [%s] - will retry shortly",
            name.c_str(), text.c_str());
    return BTLListenResult::eRefused;
}

}  // namespace btl
