// An audit event as the Configuration Server's audit server reads it from a client's link
// (a change log, a handler and Kernel log, a command log), then writes it out again and
// replays it onto its log writers. A short or contradictory event is refused with the link
// error or the audit stream error; the server then drops that client.

#include <PlexaroCore/AuditDataStore.h>

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLException.h>

#include <list>
#include <memory>
#include <string>

#include "FuzzTarget.h"

namespace {

using namespace nvlaudit;

class NullManager : public IAuditConfigChangeManager {
    struct Item : IAuditConfigChangeItem {
        void SetIdentification(const std::string&, const std::string&,
                               EConfigChangeItemType) override {}
        void AddChangeValue(const std::string&, const std::string&, const std::string&) override {}
        void AddChangeValueSet(const AuditNameValueList&, const AuditNameValueList&) override {}
        void AddAuditValue(const std::string&) override {}
        void EndChangeItem() override {}
    };
    struct ChangeLog : IAuditConfigChangeLog {
        std::list<Item> items;
        IAuditConfigChangeItem* AddChangeItemImpl() override { return &items.emplace_back(); }
        void EndChangeLogImpl() override {}
    };
    struct CommandLog : IAuditCommandLog {
        void EndChangeLog() override {}
        void SetCommandType(const std::string&) override {}
        void AddCommandTarget(const std::string&, const std::string&, const std::string&) override {
        }
        void AddCommandParameter(const std::string&, const std::string&) override {}
    };

protected:
    IAuditConfigChangeLog* CreateAuditChangeLogImpl(EConfigChangeType, const std::string&,
                                                    const btl::SYSTEMTIME&) override {
        m_change = std::make_unique<ChangeLog>();
        return m_change.get();
    }
    IAuditCommandLog* CreateAuditCommandLogImpl(EConfigChangeType, const std::string&,
                                                const btl::SYSTEMTIME&) override {
        m_command = std::make_unique<CommandLog>();
        return m_command.get();
    }
    void CloseChangeLogImpl() override {}

private:
    std::unique_ptr<ChangeLog> m_change;
    std::unique_ptr<CommandLog> m_command;
};

// Names every command after its identification, as the server's decoder does for the
// commands it knows.
struct EchoDecoder : IAuditCommandIdentificationDecoder {
    std::string DecodeCommand(const CAuditCommandIdentification& identification,
                              AuditNameValueList& parameters) override {
        for (auto& parameter : parameters)
            parameter.first = "p" + std::to_string(identification.GetCommandId());
        return parameters.empty() ? std::string() : "Command";
    }
};

}  // namespace

PLEXARO_FUZZ_TARGET(audit_event) {
    plexaro::fuzz::QuietLogging();
    CAuditDataStore store;
    try {
        btl::BTLBinaryMemoryReader memory(data, size);
        btl::BTLBinaryInStream in(&memory);
        store.Stream(in);
    } catch (const btl::BTLException&) {
        return 0;  // short (the link error) or contradictory (the audit stream error)
    }
    btl::BTLBinaryMemoryWriter written;
    btl::BTLBinaryOutStream out(&written);
    store.Stream(out);
    NullManager manager;
    EchoDecoder decoder;
    store.ReplayEvents(&manager, &decoder);
    return 0;
}
