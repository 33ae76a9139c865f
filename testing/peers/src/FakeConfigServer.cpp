#include <PlexaroTestPeers/FakeConfigServer.h>

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcSocket.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <ConfigModelKit/ConfigXactApplicator.h>
#include <ConfigModelKit/ReverseLookup.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <XmlConfigStore/HCDLookup.h>
#include <XmlConfigStore/XmlConfigStore.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <stdexcept>
#include <set>
#include <thread>
#include <tuple>

namespace plexaro::testing {

void WriteHandlerImage(const FakeHandler& handler, nvlcfg::CConfigXact& xact) {
    xact.BeginAdd(nvlcfg::Handler, handler.name);
    xact.EditProperty(nvlcfg::CHandler::rt_HandId, handler.id);
    xact.EditProperty(nvlcfg::CHandler::rt_Type, handler.type);
    if (!handler.privateConfig.empty())
        xact.EditProperty(nvlcfg::CHandler::PrivCfg, handler.privateConfig);
    for (const FakeRecordSet& recordSet : handler.recordSets) {
        xact.BeginAdd(nvlcfg::RecordSet, recordSet.name);
        xact.EditProperty(nvlcfg::CRecordSet::PageBased, recordSet.pageBased);
        xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, false);
        if (recordSet.pageBased) {
            xact.EditProperty(nvlcfg::CRecordSet::rt_PageWidth, recordSet.pageWidth);
            xact.EditProperty(nvlcfg::CRecordSet::rt_PageHeight, recordSet.pageHeight);
        }
        for (const FakeSource& source : recordSet.sources) {
            xact.BeginAdd(nvlcfg::Source, source.name);
            xact.EditProperty(nvlcfg::CSource::Handler, source.handler);
            xact.EditProperty(nvlcfg::CSource::RecordSet, source.recordSet);
            xact.EditPropertyNull(nvlcfg::CSource::DRNameSourceField);
            xact.EndEdit(nvlcfg::Source);
        }
        for (const std::string& field : recordSet.fields) {
            xact.BeginAdd(nvlcfg::Field, field);
            xact.EndEdit(nvlcfg::Field);
        }
        for (const FakeMappedField& field : recordSet.mappedFields) {
            xact.BeginAdd(nvlcfg::Field, field.name);
            if (field.length != 0) xact.EditProperty(nvlcfg::CField::Length, field.length);
            if (field.row != 0) xact.EditProperty(nvlcfg::CField::Row, field.row);
            if (field.col != 0) xact.EditProperty(nvlcfg::CField::Col, field.col);
            if (!field.source.empty()) {
                xact.EditProperty(nvlcfg::CField::Source, field.source);
                xact.EditProperty(nvlcfg::CField::SourceField, field.sourceField);
            }
            xact.EndEdit(nvlcfg::Field);
        }
        for (const std::string& record : recordSet.records) {
            xact.BeginAdd(nvlcfg::Record, record);
            for (const FakeSourceMapping& mapping : recordSet.mappings) {
                if (mapping.record != record) continue;
                xact.BeginAdd(nvlcfg::SourceMapping, mapping.source);
                xact.EditProperty(nvlcfg::CSourceMapping::Record, mapping.sourceRecord);
                xact.EndEdit(nvlcfg::SourceMapping);
            }
            xact.EndEdit(nvlcfg::Record);
        }
        xact.EndEdit(nvlcfg::RecordSet);
    }
    xact.EndEdit(nvlcfg::Handler);
}

namespace {

// The run-time properties the reverse lookup changed, by item, so that they can be sent on.
class LookupChanges : public nvlcfg::IConfigChange {
public:
    struct Key {
        std::string handler;
        std::string recordSet;
        nvlcfg::Entity entity;
        std::string item;
        unsigned int id;
        bool operator<(const Key& o) const {
            return std::tie(handler, recordSet, entity, item, id) <
                   std::tie(o.handler, o.recordSet, o.entity, o.item, o.id);
        }
    };

    void OnRecordSetEdit(const nvlcfg::CHandler& h, const nvlcfg::CRecordSet& rs,
                         nvlcfg::CRecordSet::PropIds id) override {
        m_keys.insert({h.GetName(), rs.GetName(), nvlcfg::RecordSet, std::string(), id});
    }
    void OnRecordEdit(const nvlcfg::CHandler& h, const nvlcfg::CRecordSet& rs,
                      const nvlcfg::CRecord& r, nvlcfg::CRecord::PropIds id) override {
        m_keys.insert({h.GetName(), rs.GetName(), nvlcfg::Record, r.GetName(), id});
    }
    void OnFieldEdit(const nvlcfg::CHandler& h, const nvlcfg::CRecordSet& rs,
                     const nvlcfg::CField& f, nvlcfg::CField::PropIds id) override {
        m_keys.insert({h.GetName(), rs.GetName(), nvlcfg::Field, f.GetName(), id});
    }

    // Appends the current values of the changed properties of `handler`'s items.
    void Write(const nvlcfg::CConfig& config, const std::string& handler,
               nvlcfg::CConfigXact& xact) const {
        const nvlcfg::CHandler* h = config.Handlers().FindByName(handler);
        if (h == nullptr) return;
        for (const Key& key : m_keys) {
            if (key.handler != handler) continue;
            const nvlcfg::CRecordSet* rs = h->RecordSets().FindByName(key.recordSet);
            if (rs == nullptr) continue;
            xact.BeginEdit(nvlcfg::Handler, handler);
            xact.BeginEdit(nvlcfg::RecordSet, key.recordSet);
            if (key.entity == nvlcfg::RecordSet) {
                WriteProperty(rs->Properties(), key.id, xact);
            } else if (key.entity == nvlcfg::Record) {
                if (const nvlcfg::CRecord* r = rs->Records().FindByName(key.item)) {
                    xact.BeginEdit(nvlcfg::Record, key.item);
                    WriteProperty(r->Properties(), key.id, xact);
                    xact.EndEdit(nvlcfg::Record);
                }
            } else if (const nvlcfg::CField* f = rs->Fields().FindByName(key.item)) {
                xact.BeginEdit(nvlcfg::Field, key.item);
                WriteProperty(f->Properties(), key.id, xact);
                xact.EndEdit(nvlcfg::Field);
            }
            xact.EndEdit(nvlcfg::RecordSet);
            xact.EndEdit(nvlcfg::Handler);
        }
    }

private:
    template <class Set>
    static void WriteProperty(const Set& props, unsigned int id, nvlcfg::CConfigXact& xact) {
        if (props.IsPropertyNull(id)) {
            xact.EditPropertyNull(id);
            return;
        }
        switch (props.GetPropertyType(id)) {
            case nvlcmn::PT_Long:
                xact.EditProperty(id, props.GetPropertyLong(id));
                break;
            case nvlcmn::PT_Bool:
                xact.EditProperty(id, props.GetPropertyBool(id));
                break;
            case nvlcmn::PT_Array: {
                std::uint64_t count = 0;
                const std::int32_t* values = props.GetPropertyArray(id, count);
                xact.EditProperty(id, values, static_cast<std::size_t>(count));
                break;
            }
            default:
                xact.EditProperty(id, props.GetPropertyString(id));
                break;
        }
    }

    std::set<Key> m_keys;
};

// Copies from a transaction only what concerns one handler, as the Configuration Server
// publishes to each handler: operations inside other handlers are left out, while operations
// on the configuration itself are kept.
class HandlerFilter : public nvlcfg::IConfigXactApply {
public:
    HandlerFilter(const std::string& handler, nvlcfg::CConfigXact& out)
        : m_handler(handler), m_out(out) {}

    void OnXactBegin() override {}
    void OnXactEnd() override {}
    void OnBeginAdd(nvlcfg::Entity entity, const std::string& name) override {
        Open(entity, name);
        if (Kept()) m_out.BeginAdd(entity, name);
    }
    void OnBeginEdit(nvlcfg::Entity entity, const std::string& name) override {
        Open(entity, name);
        if (Kept()) m_out.BeginEdit(entity, name);
    }
    void OnEndEdit() override {
        if (m_levels.empty()) return;
        if (Kept()) m_out.EndEdit(m_levels.back().entity);
        m_levels.pop_back();
    }
    void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) override {
        if (Kept()) m_out.EditProperty(id, values);
    }
    void OnEditProperty(unsigned int id, const std::string& value) override {
        if (Kept()) m_out.EditProperty(id, value);
    }
    void OnEditProperty(unsigned int id, bool value) override {
        if (Kept()) m_out.EditProperty(id, value);
    }
    void OnEditProperty(unsigned int id, std::int32_t value) override {
        if (Kept()) m_out.EditProperty(id, value);
    }
    void OnEditPropertyNull(unsigned int id) override {
        if (Kept()) m_out.EditPropertyNull(id);
    }
    void OnRemove(nvlcfg::Entity entity, const std::string& name) override {
        const bool kept = entity == nvlcfg::Handler ? name == m_handler : Kept();
        if (kept) m_out.Remove(entity, name);
    }

private:
    struct Level {
        nvlcfg::Entity entity;
        bool kept;
    };
    bool Kept() const { return m_levels.empty() || m_levels.back().kept; }
    void Open(nvlcfg::Entity entity, const std::string& name) {
        const bool kept = entity == nvlcfg::Handler ? name == m_handler : Kept();
        m_levels.push_back(Level{entity, kept});
    }

    const std::string& m_handler;
    nvlcfg::CConfigXact& m_out;
    std::vector<Level> m_levels;
};

// Accepts every handler class and knows no page types; output handlers by the run-time type
// words the test gave.
class AnyClassLookup : public IHCDLookup {
public:
    explicit AnyClassLookup(const std::vector<FakeConfigServer::RunTime>& runTime)
        : m_runTime(runTime) {}
    bool IsClassSupported(std::string) override { return true; }
    int GetPageTypeId(std::string, std::string) override { return -1; }
    std::string GetPageTypeName(std::string, int) override { return {}; }
    bool IsOutputHandler(nvlcfg::CHandler& handler) override {
        for (const auto& entry : m_runTime)
            if (entry.handler == handler.GetName()) return (entry.type & 0x2) != 0;
        return false;
    }

private:
    const std::vector<FakeConfigServer::RunTime>& m_runTime;
};

// Reads configuration file text into a new configuration, through a private temporary file.
std::unique_ptr<nvlcfg::CConfig> ReadConfigXml(
    const std::string& xml, const std::vector<FakeConfigServer::RunTime>& runTime) {
    std::string folder = (std::filesystem::temp_directory_path() / "fakecfg.XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("fake Configuration Server: no temporary folder");
    const std::filesystem::path file = std::filesystem::path(folder) / "active.xml";
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{folder};
    {
        std::ofstream out(file, std::ios::binary);
        out << xml;
        if (!out.flush()) throw std::runtime_error("fake Configuration Server: cannot write " +
                                                   file.string());
    }
    auto config = std::make_unique<nvlcfg::CConfig>();
    std::list<std::string> messages;
    AnyClassLookup lookup(runTime);
    bool valid = false;
    try {
        valid = CXmlConfigStore().XMLtoConfig(*config, file.string(), messages, &lookup);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("fake Configuration Server: unreadable XML: ") +
                                 error.what());
    }
    if (!valid) throw std::runtime_error("fake Configuration Server: XML breaks the schema");
    for (const auto& entry : runTime) {
        nvlcfg::CHandler* handler = config->Handlers().FindByName(entry.handler);
        if (handler == nullptr) continue;
        handler->Properties().SetPropertyLong(nvlcfg::CHandler::rt_HandId, entry.id, false);
        handler->Properties().SetPropertyLong(nvlcfg::CHandler::rt_Type, entry.type, false);
    }
    return config;
}

}  // namespace

class FakeConfigServer::Impl : public btl::IBTLEventManagerSink, public btl::IBTLIpcAcceptorSink {
public:
    Impl() {
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, &ready] { Main(ready); });
        started.get();
    }

    ~Impl() {
        m_evtMgr->Stop();
        m_thread.join();
    }

    std::uint16_t Port() const { return m_port; }

    // Runs `work` on the server thread and waits for it.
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

    void SetHandlers(std::vector<FakeHandler> handlers) {
        m_handlers = std::move(handlers);
        m_config = std::make_unique<nvlcfg::CConfig>();
        nvlcfg::CConfigXact xact;
        for (const FakeHandler& handler : m_handlers) WriteHandlerImage(handler, xact);
        CConfigXactApplicator applicator(*m_config);
        xact.Apply(&applicator);
        CReverseLookup().PopulateValues(m_config.get());
    }

    void SetConfigXml(const std::string& xml, const std::vector<FakeConfigServer::RunTime>& runTime) {
        std::unique_ptr<nvlcfg::CConfig> config = ReadConfigXml(xml, runTime);
        CReverseLookup().PopulateValues(config.get());
        m_handlers.clear();
        m_config = std::move(config);
    }

    void Publish(const std::function<void(nvlcfg::CConfigXact&)>& build, nvlcfg::PublishType type,
                 const nvlcfg::CImageNotificationList* notifications) {
        LookupChanges changes;
        {
            nvlcfg::CConfigXact xact;
            build(xact);
            CConfigXactApplicator applicator(*m_config, type == nvlcfg::PublishImage);
            xact.Apply(&applicator);
            m_config->GetChangeNotifier().Register(changes);
            CReverseLookup().PopulateValues(m_config.get());
            m_config->GetChangeNotifier().Deregister(changes);
        }
        // Output handlers first, as the real server sends: a refresh that an input handler
        // sends on its notification must not reach an output handler before its own change.
        std::vector<Client*> ordered;
        for (auto& client : m_clients)
            if (IsOutput(client->name)) ordered.push_back(client.get());
        for (auto& client : m_clients)
            if (!IsOutput(client->name)) ordered.push_back(client.get());
        for (Client* client : ordered) {
            if (!client->closed && client->subscribed) {
                nvlcfg::CConfigXact built;
                build(built);
                nvlcfg::CConfigXact xact;
                HandlerFilter filter(client->name, xact);
                built.Apply(&filter);
                changes.Write(*m_config, client->name, xact);
                client->codec->Publish(type, xact, notifications);
            }
        }
    }

    bool IsOutput(const std::string& name) const {
        const nvlcfg::CHandler* handler = m_config->Handlers().FindByName(name);
        if (handler == nullptr || handler->Properties().IsPropertyNull(nvlcfg::CHandler::rt_Type))
            return false;
        return (handler->Properties().GetPropertyLong(nvlcfg::CHandler::rt_Type) & 0x2) != 0;
    }

    void WriteImage(const std::string& name, nvlcfg::CConfigXact& image) const {
        if (m_config->Handlers().FindByName(name) == nullptr) return;
        CConfigEnumToXact writer(image, true, false);
        nvlcfg::CConfigEnumParams params(writer);
        params.SetType(nvlcfg::CConfigEnumParams::Handler);
        params.SetHandler(name);
        m_config->Enumerate(params);
        writer.Close();
    }

    const nvlcfg::CConfig& Config() const { return *m_config; }

    void SendMalformed(std::uint32_t msgId, const std::string& body) {
        struct Raw : btl::IBTLIpcMsg {
            std::uint32_t id;
            const std::string* bytes;
            std::uint32_t GetMsgId() const override { return id; }
            void Stream(btl::IBTLOutStream& out) const override {
                for (char c : *bytes) out.WriteChar(c);
            }
            void Stream(btl::IBTLInStream&) override {}
        } raw;
        raw.id = msgId;
        raw.bytes = &body;
        for (auto& client : m_clients) {
            if (!client->closed && client->subscribed) client->codec->GetDriver().WriteMsg(raw);
        }
    }

    void DropAll() {
        for (auto& client : m_clients) m_evtMgr->UnregisterObject(client->io);
        m_clients.clear();
        if (m_acceptor) m_evtMgr->UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }

    void Listen() {
        m_acceptor = std::make_unique<btl::BTLIpcSocketAcceptor>();
        const btl::BTLIpcAddress address(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1",
                                         std::to_string(m_port));
        if (!m_acceptor->Listen(address, this))
            throw std::runtime_error("fake server cannot listen");
        m_port = m_acceptor->GetBoundPort();
        m_evtMgr->RegisterObject(m_acceptor.get(), m_acceptor.get());
    }

    std::vector<std::string> Subscriptions() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_subscriptions;
    }

    bool WaitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_subscriptions.size() >= count; });
    }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        auto client = std::make_unique<Client>(*this, io);
        m_evtMgr->RegisterObject(io, io);
        m_clients.push_back(std::move(client));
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
    struct Client : nvlcfg::IConfigProviderSink {
        Client(Impl& owner, btl::IBTLIpcIO* channel)
            : server(owner),
              io(channel),
              codec(std::make_unique<nvlcfg::CConfigProviderCodec>(io, this)) {}
        ~Client() {
            codec.reset();
            delete io;
        }
        void OnSubscribe(nvlcfg::SubscrType, const std::string& name) override {
            subscribed = true;
            this->name = name;
            nvlcfg::CConfigXact image;
            server.WriteImage(name, image);
            codec->Publish(nvlcfg::PublishImage, image, nullptr);
            std::lock_guard<std::mutex> lock(server.m_lock);
            server.m_subscriptions.push_back(name);
            server.m_changed.notify_all();
        }
        void OnUnsubscribe(nvlcfg::SubscrType, const std::string&) override {}
        void OnClosed() override { closed = true; }

        Impl& server;
        btl::IBTLIpcIO* io;
        std::unique_ptr<nvlcfg::CConfigProviderCodec> codec;
        std::string name;
        bool subscribed = false;
        bool closed = false;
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

    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_evtMgr;
    btl::BTLEvent m_wake;
    std::unique_ptr<btl::BTLIpcSocketAcceptor> m_acceptor;
    std::list<std::unique_ptr<Client>> m_clients;
    std::uint16_t m_port = 0;
    std::vector<FakeHandler> m_handlers;
    std::unique_ptr<nvlcfg::CConfig> m_config = std::make_unique<nvlcfg::CConfig>();

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<std::function<void()>> m_commands;
    std::vector<std::string> m_subscriptions;
};

FakeConfigServer::FakeConfigServer() : m_impl(std::make_unique<Impl>()) {}

FakeConfigServer::~FakeConfigServer() = default;

std::uint16_t FakeConfigServer::Port() const {
    return m_impl->Port();
}

std::string FakeConfigServer::Address() const {
    return "tcp:127.0.0.1:" + std::to_string(m_impl->Port());
}

void FakeConfigServer::SetHandlers(std::vector<FakeHandler> handlers) {
    m_impl->Call([&] { m_impl->SetHandlers(std::move(handlers)); });
}

void FakeConfigServer::SetConfigXml(const std::string& xml,
                                    const std::vector<RunTime>& runTime) {
    m_impl->Call([&] { m_impl->SetConfigXml(xml, runTime); });
}

void FakeConfigServer::Publish(const std::function<void(nvlcfg::CConfigXact&)>& build,
                               nvlcfg::PublishType type,
                               const nvlcfg::CImageNotificationList* notifications) {
    m_impl->Call([&] { m_impl->Publish(build, type, notifications); });
}

void FakeConfigServer::SendMalformed(std::uint32_t msgId, const std::string& body) {
    m_impl->Call([&] { m_impl->SendMalformed(msgId, body); });
}

void FakeConfigServer::StopListening() {
    m_impl->Call([&] { m_impl->DropAll(); });
}

void FakeConfigServer::StartListening() {
    m_impl->Call([&] { m_impl->Listen(); });
}

void FakeConfigServer::Restart() {
    StopListening();
    StartListening();
}

void FakeConfigServer::InspectConfig(const std::function<void(const nvlcfg::CConfig&)>& look) {
    m_impl->Call([&] { look(m_impl->Config()); });
}

void FakeConfigServer::WriteImage(const std::string& handlerName, nvlcfg::CConfigXact& xact) {
    m_impl->Call([&] { m_impl->WriteImage(handlerName, xact); });
}

std::vector<std::string> FakeConfigServer::Subscriptions() const {
    return m_impl->Subscriptions();
}

bool FakeConfigServer::WaitForSubscriptions(std::size_t count,
                                            std::chrono::milliseconds timeout) const {
    return m_impl->WaitForSubscriptions(count, timeout);
}

}  // namespace plexaro::testing
