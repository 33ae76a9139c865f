#include "SubscribedHandlers.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>

void CSubscribedHandlers::Add(const std::string& name, nvlcfg::CConfigProviderCodec* codec) {
    handlers_[name] = codec;
}

nvlcfg::CConfigProviderCodec* CSubscribedHandlers::Find(const std::string& name) const {
    const auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : found->second;
}

void CSubscribedHandlers::Remove(const nvlcfg::CConfigProviderCodec* codec) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if (it->second == codec) {
            btl::LogInfo("Unsubscribe handler [%s]", it->first.c_str());
            handlers_.erase(it);
            return;
        }
    }
}

size_t CSubscribedHandlers::RemoveHandler(const std::string& name) {
    return handlers_.erase(name);
}

void CSubscribedHandlers::OnHandlerRemove(const nvlcfg::CHandler& handler) {
    RemoveHandler(handler.GetName());
}

void CSubscribedHandlers::OnHandlerRename(const nvlcfg::CHandler& handler,
                                          const std::string& oldName) {
    const auto found = handlers_.find(oldName);
    if (found == handlers_.end()) return;
    nvlcfg::CConfigProviderCodec* codec = found->second;
    handlers_.erase(found);
    handlers_[handler.GetName()] = codec;
}
