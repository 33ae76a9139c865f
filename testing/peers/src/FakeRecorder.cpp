#include <PlexaroTestPeers/FakeRecorder.h>

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroCore/LogMsg.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace plexaro::testing {

class FakeRecorder::Impl : public btl::IBTLEventManagerSink, public btl::IBTLIpcAcceptorSink {
public:
    Impl(const std::string& address, EKind kind) : m_address(address), m_kind(kind) {
        if (m_address.IsInvalid()) throw std::runtime_error("invalid recorder address " + address);
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, &ready] { Main(ready); });
        started.get();
    }

    ~Impl() {
        m_evtMgr->Stop();
        m_thread.join();
    }

    void Call(std::function<void()> work) {
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_commands.push_back([&] {
                try {
                    work();
                    done.set_value();
                } catch (...) {
                    done.set_exception(std::current_exception());
                }
            });
        }
        m_wake.Set();
        finished.get();
    }

    void Listen() {
        m_acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(m_address, false));
        if (!m_acceptor || !m_acceptor->Listen(m_address, this)) {
            throw std::runtime_error("recorder cannot listen");
        }
        m_evtMgr->RegisterObject(m_acceptor.get(), m_acceptor.get());
    }

    void DropAll() {
        for (auto& client : m_clients) m_evtMgr->UnregisterObject(client->io);
        m_clients.clear();
        if (m_acceptor) {
            m_evtMgr->UnregisterObject(m_acceptor.get());
            m_acceptor->Close();
        }
        m_acceptor.reset();
    }

    template <class Pred>
    bool WaitFor(std::chrono::milliseconds timeout, Pred pred) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, pred);
    }

    std::vector<RecordedMessage> Messages() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }
    std::size_t Connections() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_connections;
    }
    const std::vector<RecordedMessage>& MessagesLocked() const { return m_messages; }
    std::size_t ConnectionsLocked() const { return m_connections; }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        m_clients.push_back(std::make_unique<Client>(*this, io));
        m_evtMgr->RegisterObject(io, io);
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_connections;
        m_changed.notify_all();
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::deque<std::function<void()>> commands;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            commands.swap(m_commands);
        }
        for (auto& command : commands) command();
        return true;
    }

private:
    struct Client : btl::IBTLIpcMsgDriverExSink {
        Client(Impl& owner, btl::IBTLIpcIO* channel)
            : recorder(owner),
              io(channel),
              driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)) {
        }
        ~Client() override {
            driver.reset();
            delete io;
        }
        void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* d, std::uint32_t msgId,
                                std::uint32_t) override {
            RecordedMessage recorded;
            recorded.msgId = msgId;
            if (recorder.m_kind == eLog && msgId == logmsg::CLogMsg::c_msgId) {
                logmsg::CLogMsg message;
                d->ReadMsg(&message);
                recorded.source = message.GetSource();
                recorded.text = message.GetText();
                recorded.level = message.GetLevel();
            }
            std::lock_guard<std::mutex> lock(recorder.m_lock);
            recorder.m_messages.push_back(recorded);
            recorder.m_changed.notify_all();
        }
        void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}

        Impl& recorder;
        btl::IBTLIpcIO* io;
        std::unique_ptr<btl::BTLIpcMsgDriverEx> driver;
    };

    void Main(std::promise<void>& ready) {
        try {
            m_evtMgr = std::make_unique<btl::BTLEventManager>();
            m_wake.Create(false, false, nullptr);
            m_evtMgr->RegisterObject(&m_wake, this);
            Listen();
        } catch (...) {
            ready.set_exception(std::current_exception());
            return;
        }
        ready.set_value();
        m_evtMgr->Run();
        DropAll();
        m_evtMgr->UnregisterObject(&m_wake);
    }

    btl::BTLIpcAddress m_address;
    EKind m_kind;
    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_evtMgr;
    btl::BTLEvent m_wake;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    std::list<std::unique_ptr<Client>> m_clients;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<std::function<void()>> m_commands;
    std::vector<RecordedMessage> m_messages;
    std::size_t m_connections = 0;
};

FakeRecorder::FakeRecorder(const std::string& address, EKind kind)
    : m_impl(std::make_unique<Impl>(address, kind)) {}

FakeRecorder::~FakeRecorder() = default;

void FakeRecorder::StopListening() {
    m_impl->Call([&] { m_impl->DropAll(); });
}

void FakeRecorder::StartListening() {
    m_impl->Call([&] { m_impl->Listen(); });
}

std::vector<RecordedMessage> FakeRecorder::Messages() const {
    return m_impl->Messages();
}

std::size_t FakeRecorder::Connections() const {
    return m_impl->Connections();
}

bool FakeRecorder::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
    return m_impl->WaitFor(timeout, [&] { return m_impl->ConnectionsLocked() >= count; });
}

bool FakeRecorder::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    return m_impl->WaitFor(timeout, [&] { return m_impl->MessagesLocked().size() >= count; });
}

bool FakeRecorder::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
    return m_impl->WaitFor(timeout, [&] {
        for (const RecordedMessage& message : m_impl->MessagesLocked()) {
            if (message.text.find(text) != std::string::npos) return true;
        }
        return false;
    });
}

}  // namespace plexaro::testing
