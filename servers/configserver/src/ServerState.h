#pragma once

// The process's shared record of whether this server is the active one. Readable and
// changeable from any thread.

#include <atomic>
#include <cstdint>

class CConfigService;
class CActiveConfiguration;

class CServerState {
public:
    explicit CServerState(CConfigService* service) : service_(service) {}
    CServerState(const CServerState&) = delete;
    CServerState& operator=(const CServerState&) = delete;

    // The state record of the process's service object.
    static CServerState& Instance();

    bool IsActive() const { return active_.load() != 0; }
    // Sets the active flag and returns the previous one.
    bool SetActive(bool active) { return active_.exchange(active ? 1 : 0) != 0; }
    CConfigService* GetService() const { return service_; }
    // Written once during start-up (and cleared at shutdown), read afterwards.
    CActiveConfiguration* GetActiveConfiguration() const { return activeConfiguration_.load(); }
    void SetActiveConfiguration(CActiveConfiguration* active) {
        activeConfiguration_.store(active);
    }

private:
    std::atomic<CActiveConfiguration*> activeConfiguration_{nullptr};
    std::atomic<int32_t> active_{1};
    CConfigService* service_;
};
