#include <cstring>

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLTick.h"
#include "ipc/SharedMemNames.h"
#include "ipc/SharedMemRing.h"

namespace btl {
namespace {

constexpr uint32_t c_nClaim_ms = 10000;

std::string Endpoint(const BTLIpcAddress& address) {
    return address.GetHost() + "." + address.GetPort();
}

// Whether an acceptor listens on `endpoint` now: its list segment exists and is held by it.
bool ListenerAlive(const std::string& endpoint) {
    BTLFileMapping list;
    try {
        list.Open(kFileMapRead, false, (ipc::c_szShmSegment + endpoint).c_str());
    } catch (const BTLFileMappingException&) {
        return false;
    }
    return ipc::ListenerHoldsSegment(list.GetHandle());
}

// Tick values tried for a free connection name.
constexpr uint32_t c_nNameAttempts = 64;

bool SectionExists(const std::string& name) {
    try {
        BTLFileMapping probe;
        probe.Open(kFileMapRead, false, name.c_str());
        return true;
    } catch (const BTLFMapOpenException&) {
        return false;
    }
}

}  // namespace

BTLIpcSharedMemConnector::BTLIpcSharedMemConnector() {
    // Signalled once Connect has made the channel, so that a connector registered before
    // Connect does not report a connection that does not exist yet.
    m_completion.Create(false, false, nullptr);
}

BTLIpcSharedMemConnector::~BTLIpcSharedMemConnector() = default;

bool BTLIpcSharedMemConnector::Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) {
    m_pSink = sink;
    m_address = address;
    const std::string endpoint = Endpoint(address);
    const std::string requestName = ipc::c_szShmRequestEvent + endpoint;
    try {
        auto request = std::make_unique<BTLEvent>();
        request->Open(requestName.c_str(), 0, false);
        // A listener whose process died left its objects behind: nobody listens there.
        if (!ListenerAlive(endpoint)) throw BTLEvtOpenException(ECONNREFUSED);
        m_requestEvent = std::move(request);
    } catch (const BTLWin32Exception& e) {
        LogDbg("%s [%s]", e.what(), requestName.c_str());
        return false;
    }

    std::string connection;
    std::string lastName;
    try {
        if (!MakeConnection(connection, lastName)) return false;
    } catch (const BTLWin32Exception& e) {
        LogErr("Unable to establish connection to %s. [%s] %s", m_address.ToString().c_str(),
               lastName.c_str(), e.what());
        return false;
    }

    m_channel = std::make_unique<BTLIpcIOSharedMem>(connection, true);
    m_channel->Attach(m_segment.release(), m_clientEvent.release(), m_serverEvent.release(),
                      m_connection.release());
    try {
        m_requestEvent->Set();
    } catch (const BTLEvtSetException& e) {
        LogErr("Failed to signal server with connection request event. (%s)", e.what());
    }
    m_completion.Set();
    return true;
}

bool BTLIpcSharedMemConnector::MakeConnection(std::string& connection, std::string& lastName) {
    const std::string endpoint = Endpoint(m_address);
    BTLMutex listMutex;
    lastName = ipc::c_szShmMutex + endpoint;
    listMutex.Open(lastName.c_str(), 0, false);
    BTLMutexClaim claim(&listMutex, c_nClaim_ms);

    // The name carries this thread's id and the tick: a second connect from this thread within
    // the same millisecond (or a name a dead process left) takes the next free tick value, so
    // that it does not fail on a name in use.
    const uint32_t tick = GetTickCount();
    for (uint32_t k = 0;; ++k) {
        FormatString(connection, "%s.%s.%08x.%08x", m_address.GetHost().c_str(),
                     m_address.GetPort().c_str(), GetCurrentThreadId(), tick + k);
        if (k + 1 == c_nNameAttempts || !SectionExists(ipc::c_szShmSegment + connection)) break;
    }
    // The segment first: it fails when the name is in use, before anything else is made.
    lastName = ipc::c_szShmSegment + connection;
    m_segment = std::make_unique<BTLFileMapping>();
    m_segment->Create(kInvalidHandle, nullptr, kPageReadWrite, 0,
                      static_cast<uint32_t>(ipc::c_cbSharedMemSegment), lastName.c_str(), true);
    std::memset(m_segment->MapView(kFileMapAllAccess), 0, ipc::c_cbSharedMemSegment);
    lastName = ipc::c_szShmClientEvent + connection;
    m_clientEvent = std::make_unique<BTLEvent>();
    m_clientEvent->Create(false, false, lastName.c_str());
    lastName = ipc::c_szShmServerEvent + connection;
    m_serverEvent = std::make_unique<BTLEvent>();
    m_serverEvent->Create(false, false, lastName.c_str());
    lastName = ipc::c_szShmMutex + connection;
    m_connection = std::make_unique<BTLMutex>();
    m_connection->Create(false, lastName.c_str());
    return AppendToList(connection, lastName);
}

bool BTLIpcSharedMemConnector::AppendToList(const std::string& connection, std::string& lastName) {
    lastName = ipc::c_szShmSegment + Endpoint(m_address);
    BTLFileMapping list;
    list.Open(kFileMapAllAccess, false, lastName.c_str());
    auto* text = static_cast<char*>(list.MapView(kFileMapAllAccess));
    const size_t capacity = ipc::c_cbSharedMemListSegment;
    const size_t length = list.GetSize() < capacity ? capacity : strnlen(text, capacity);
    const size_t separator = length == 0 ? 0 : 1;
    // The name, its tab and the terminating zero must fit; nothing is written past the end.
    if (length + separator + connection.size() + 1 > capacity) {
        list.UnmapView();
        LogErr("Unable to establish connection to %s. [%s] %s", m_address.ToString().c_str(),
               lastName.c_str(), "list of waiting connections full");
        return false;
    }
    char* end = text + length;
    if (separator != 0) *end++ = '\t';
    std::memcpy(end, connection.c_str(), connection.size() + 1);
    list.UnmapView();
    return true;
}

bool BTLIpcSharedMemConnector::OnObjectSignalled(const IBTLKernelObject* /*object*/) {
    if (m_channel) {
        IBTLIpcIO* channel = m_channel.release();
        m_pSink->OnIpcConnectSuccess(m_address, channel);
    }
    return false;
}

}  // namespace btl
