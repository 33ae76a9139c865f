#pragma once

// The handlers subscribed to their configuration, by handler name, with the codec of each
// one's provider link (not owned: the provider server keeps a closed link's connection alive
// long after its unsubscribe item has removed it here). As a change listener of the active
// configuration it follows renames and removals of handlers. Active configuration thread only.

#include <PlexaroCore/ConfigChange.h>

#include <map>
#include <string>

namespace nvlcfg {
class CConfigProviderCodec;
}

class CSubscribedHandlers : public nvlcfg::IConfigChange {
public:
    CSubscribedHandlers() = default;
    CSubscribedHandlers(const CSubscribedHandlers&) = delete;
    CSubscribedHandlers& operator=(const CSubscribedHandlers&) = delete;
    virtual ~CSubscribedHandlers() = default;

    // Replaces any entry of that name.
    void Add(const std::string& name, nvlcfg::CConfigProviderCodec* codec);
    nvlcfg::CConfigProviderCodec* Find(const std::string& name) const;
    // Removes the first entry (in name order) holding `codec`; logs its name.
    void Remove(const nvlcfg::CConfigProviderCodec* codec);
    // The number of entries removed (0 or 1).
    size_t RemoveHandler(const std::string& name);
    void Clear() { handlers_.clear(); }
    bool HasSubscribers() const { return !handlers_.empty(); }
    size_t Size() const { return handlers_.size(); }

    void OnHandlerRemove(const nvlcfg::CHandler& handler) override;
    void OnHandlerRename(const nvlcfg::CHandler& handler, const std::string& oldName) override;

private:
    std::map<std::string, nvlcfg::CConfigProviderCodec*> handlers_;
};
