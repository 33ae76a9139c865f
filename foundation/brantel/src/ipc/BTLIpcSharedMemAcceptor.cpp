#include <cstring>

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SharedMemNames.h"
#include "ipc/SharedMemRing.h"

namespace btl {
namespace {

constexpr uint32_t c_nClaim_ms = 10000;

// Whether the listener objects of `endpoint` were left by a process that died (no acceptor
// holds the list segment); removes them when so.
bool RemoveIfStale(const std::string& endpoint) {
    BTLFileMapping list;
    try {
        list.Open(kFileMapRead, false, (ipc::c_szShmSegment + endpoint).c_str());
    } catch (const BTLFileMappingException&) {
        return false;
    }
    if (ipc::ListenerHoldsSegment(list.GetHandle())) return false;
    LogWarn("Removing the shared memory listener %s left by a process that ended",
            endpoint.c_str());
    ipc::RemoveListenerNames(endpoint);
    return true;
}

}  // namespace

BTLIpcSharedMemAcceptor::~BTLIpcSharedMemAcceptor() {
    Close();
}

HANDLE BTLIpcSharedMemAcceptor::GetHandle() const {
    return m_requestEvent ? m_requestEvent->GetHandle() : kInvalidHandle;
}

BTLSignalState BTLIpcSharedMemAcceptor::ConsumeSignal() const {
    return m_requestEvent ? m_requestEvent->ConsumeSignal() : BTLSignalState::eSignalled;
}

bool BTLIpcSharedMemAcceptor::CreateListSegment(const BTLIpcAddress& address,
                                                const std::string& endpoint) {
    const std::string name = ipc::c_szShmSegment + endpoint;
    for (int attempt = 0;; ++attempt) {
        auto segment = std::make_unique<BTLFileMapping>();
        try {
            segment->Create(kInvalidHandle, nullptr, kPageReadWrite, 0,
                            static_cast<uint32_t>(ipc::c_cbSharedMemListSegment), name.c_str(),
                            true);
            // The lock marks the listener alive for connectors and later listeners; it goes
            // with this process.
            if (!ipc::HoldListSegment(segment->GetHandle())) throw BTLFMapCreateException(EEXIST);
            m_pListView = static_cast<unsigned char*>(segment->MapView(kFileMapAllAccess));
            m_listSegment = std::move(segment);
            return true;
        } catch (const BTLFileMappingException& e) {
            if (attempt == 0 && RemoveIfStale(endpoint)) continue;
            LogErr(
                "Failed to allocate shared memory resource for IPC. Unable to listen. [Address: "
                "%s, %s]",
                address.ToString().c_str(), e.what());
            return false;
        }
    }
}

bool BTLIpcSharedMemAcceptor::Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) {
    Close();
    m_pSink = sink;
    const std::string endpoint = address.GetHost() + "." + address.GetPort();
    if (!CreateListSegment(address, endpoint)) return false;
    std::memset(m_pListView, 0, ipc::c_cbSharedMemListSegment);
    std::string objectName = ipc::c_szShmRequestEvent + endpoint;
    try {
        m_requestEvent = std::make_unique<BTLEvent>();
        m_requestEvent->Create(false, false, objectName.c_str());
        objectName = ipc::c_szShmMutex + endpoint;
        m_listMutex = std::make_unique<BTLMutex>();
        m_listMutex->Create(false, objectName.c_str());
    } catch (const BTLWin32Exception& e) {
        LogErr("Unable to create kernel object (%s) for shared memory IPC listen. (%s)",
               objectName.c_str(), e.what());
        return false;
    }
    return true;
}

void BTLIpcSharedMemAcceptor::Close() {
    if (m_listMutex && m_listMutex->GetHandle() != kInvalidHandle) {
        try {
            m_listMutex->Claim(c_nClaim_ms);
        } catch (const BTLMtxClaimException& e) {
            LogErr("%s", e.what());
        }
    }
    if (m_listSegment) m_listSegment->UnmapView();
    m_listSegment.reset();
    m_pListView = nullptr;
    // Closing gives back the claim and removes the names this acceptor made.
    if (m_listMutex && m_listMutex->GetHandle() != kInvalidHandle) m_listMutex->Close();
    m_listMutex.reset();
    m_requestEvent.reset();
}

bool BTLIpcSharedMemAcceptor::OnObjectSignalled(const IBTLKernelObject* /*object*/) {
    if (m_pListView == nullptr || !m_listMutex) return true;
    std::string waiting;
    for (int attempt = 0;; ++attempt) {
        try {
            BTLMutexClaim claim(m_listMutex.get(), c_nClaim_ms);
            const char* text = reinterpret_cast<const char*>(m_pListView);
            waiting.assign(text, strnlen(text, ipc::c_cbSharedMemListSegment));
            m_pListView[0] = 0;
            break;
        } catch (const BTLMtxClaimAbandonedException& e) {
            // A connector died holding the list; the abandonment left it free.
            if (attempt == 0) continue;
            LogErr("BTLIpcSharedMem acceptor unable to access list of incoming connections. (%s)",
                   e.what());
            return true;
        } catch (const BTLMtxClaimException& e) {
            LogErr("BTLIpcSharedMem acceptor unable to access list of incoming connections. (%s)",
                   e.what());
            return true;
        }
    }

    size_t start = 0;
    while (start <= waiting.size()) {
        size_t end = waiting.find('\t', start);
        if (end == std::string::npos) end = waiting.size();
        const std::string name = waiting.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        std::unique_ptr<BTLIpcIOSharedMem> channel;
        try {
            channel = std::make_unique<BTLIpcIOSharedMem>(name, false);
        } catch (const BTLException& e) {
            // One connection that cannot be served must not stop this thread's event loop.
            LogErr("Unable to accept shared memory connection %s. (%s)", name.c_str(), e.what());
            continue;
        }
        channel->Attach(BTLString(name));
        m_pSink->OnIpcAccept(channel.release());
    }
    return true;
}

}  // namespace btl
