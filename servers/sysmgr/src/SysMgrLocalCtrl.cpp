#include "SysMgrLocalCtrl.h"

#include <Brantel/BTLDeferDelete.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroSystemManager/LocalControl.h>

#include <cerrno>
#include <cstring>

#include "SysMgrApp.h"

namespace {

constexpr uint32_t c_makeLive = 14;

uint32_t ReadUInt32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

CSysMgrLocalCtrl::CSysMgrLocalCtrl(CSysMgrMsgRouter& router) : m_router(router) {}

CSysMgrLocalCtrl::~CSysMgrLocalCtrl() {
    Close();
}

bool CSysMgrLocalCtrl::ParseRequest(const std::string& bytes, std::string& handler,
                                    std::string& reason, bool& complete) {
    complete = false;
    const size_t magic = sizeof sysmgr::c_localControlMagic;
    if (bytes.compare(0, std::min(bytes.size(), magic),
                      std::string(sysmgr::c_localControlMagic, magic), 0,
                      std::min(bytes.size(), magic)) != 0)
        return false;
    if (bytes.size() < magic + 8) return true;
    if (ReadUInt32(bytes, magic) != sysmgr::c_opActivateFtolPartner) return false;
    const uint32_t nameLength = ReadUInt32(bytes, magic + 4);
    if (nameLength > sysmgr::c_localControlMaxText) return false;
    const size_t reasonAt = magic + 8 + nameLength;
    if (bytes.size() < reasonAt + 4) return true;
    const uint32_t reasonLength = ReadUInt32(bytes, reasonAt);
    if (reasonLength > sysmgr::c_localControlMaxText) return false;
    if (bytes.size() < reasonAt + 4 + reasonLength) return true;
    if (bytes.size() > reasonAt + 4 + reasonLength) return false;
    handler = bytes.substr(magic + 8, nameLength);
    reason = bytes.substr(reasonAt + 4, reasonLength);
    complete = true;
    return true;
}

void CSysMgrLocalCtrl::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    // Only one System Manager runs per installation (its instance lock), so a socket file
    // left here is stale and is replaced.
    if (!m_listener.Listen(RunFolder(), sysmgr::c_localControlEndpoint, 5)) {
        const int error = errno;
        btl::LogFatal(
            "Failed to specify the RPC protocol sequence used for Local Control [%d - %s]", error,
            std::strerror(error));
        return;
    }
    adapter->GetTaskEnv()->GetEventManager()->RegisterObject(&m_listener, this);
}

void CSysMgrLocalCtrl::Close() {
    btl::BTLEventManager* eventManager =
        m_adapter != nullptr ? m_adapter->GetTaskEnv()->GetEventManager() : nullptr;
    for (auto& client : m_clients) {
        if (eventManager != nullptr) eventManager->UnregisterObject(&client->link);
        client->link.Close();
    }
    m_clients.clear();
    if (m_listener.IsListening()) {
        if (eventManager != nullptr) eventManager->UnregisterObject(&m_listener);
        m_listener.Close();
    }
}

void CSysMgrLocalCtrl::OnStop(uint32_t) {
    Close();
    // The pool deletes the task after this; nothing may reach it later.
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CSysMgrLocalCtrl::OnThreadExit() {
    Close();
    m_adapter = nullptr;
}

void CSysMgrLocalCtrl::Accept() {
    auto client = std::make_unique<Client>();
    uint32_t uid = 0;
    switch (m_listener.Accept(client->link, uid)) {
        case btl::BTLLocalListener::EAccept::eNone:
            return;
        case btl::BTLLocalListener::EAccept::eRefused:
            btl::LogErr(
                "Refused a local control request from user %u: only the service's own user "
                "may ask.",
                static_cast<unsigned>(uid));
            return;
        case btl::BTLLocalListener::EAccept::eAccepted:
            break;
    }
    m_adapter->GetTaskEnv()->GetEventManager()->RegisterObject(&client->link, this);
    m_clients.push_back(std::move(client));
}

bool CSysMgrLocalCtrl::Serve(Client& client) {
    char buffer[512];
    const ptrdiff_t n = client.link.Read(buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) return false;
    client.input.append(buffer, static_cast<size_t>(n));
    std::string handler;
    std::string reason;
    bool complete = false;
    if (!ParseRequest(client.input, handler, reason, complete)) {
        btl::LogErr("Dropped a malformed local control request.");
        return false;
    }
    if (!complete) return true;
    btl::LogInfo(
        "Received request to activate this fault tolerant partner from handler %s. "
        "(Reason: %s)",
        handler.c_str(), reason.c_str());
    CSysMgrMsg* message = m_router.GetPool().Get();
    message->SetType(c_makeLive);
    message->SetProcess(0);
    message->SetUInt32(0);
    m_router.Post(2, 0, message);
    const char answer = 0;
    (void)client.link.Write(&answer, 1);
    return false;
}

bool CSysMgrLocalCtrl::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == &m_listener) {
        Accept();
        return true;
    }
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (&(*it)->link != object) continue;
        if (Serve(**it)) return true;
        // Unregistered by the false answer (so its socket stays open until then); closed and
        // deleted after the event manager is done with it.
        m_adapter->GetTaskEnv()->GetEventManager()->DeferDelete(
            new btl::TDeferDelete<Client>(it->release()));
        m_clients.erase(it);
        return false;
    }
    return true;
}
