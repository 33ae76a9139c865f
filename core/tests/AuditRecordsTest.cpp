// Audit records: the stream forms of stores, logs, items and values against golden bytes and
// round trips, replay onto a recording manager, command parameters as text, hostile streams,
// and configuration edits recorded as change items.

#include <PlexaroCore/AuditDataStore.h>
#include <PlexaroCore/Config.h>

#include <gtest/gtest.h>

#include "WireTestSupport.h"

namespace {

using nvlaudit::CAuditCommandLog;
using nvlaudit::CAuditDataStore;
using nvldata::testing::BodyOf;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::ReadFrom;
using nvldata::testing::Written;

using Lines = std::vector<std::string>;

std::string Pairs(const AuditNameValueList& pairs) {
    std::string text = "[";
    for (const auto& [n, v] : pairs) text += (text.size() > 1 ? "," : "") + n + "=" + v;
    return text + "]";
}

// Records everything replayed onto it as lines.
class RecordingManager : public IAuditConfigChangeManager {
public:
    Lines lines;

    struct Item : IAuditConfigChangeItem {
        Lines* out;
        explicit Item(Lines* o) : out(o) {}
        void SetIdentification(const std::string& s, const std::string& p,
                               EConfigChangeItemType t) override {
            out->push_back("  ident " + s + " " + p + " " + std::to_string(t));
        }
        void AddChangeValue(const std::string& n, const std::string& nv,
                            const std::string& ov) override {
            out->push_back("  value " + n + " [" + nv + "] [" + ov + "]");
        }
        void AddChangeValueSet(const AuditNameValueList& o, const AuditNameValueList& n) override {
            out->push_back("  set " + Pairs(o) + " " + Pairs(n));
        }
        void AddAuditValue(const std::string& t) override { out->push_back("  audit " + t); }
        void EndChangeItem() override { out->push_back("  end item"); }
    };
    struct ChangeLog : IAuditConfigChangeLog {
        Lines* out;
        std::list<Item> items;
        explicit ChangeLog(Lines* o) : out(o) {}
        IAuditConfigChangeItem* AddChangeItemImpl() override {
            out->push_back(" item");
            items.emplace_back(out);
            return &items.back();
        }
        void EndChangeLogImpl() override { out->push_back(" end log"); }
    };
    struct CommandLog : IAuditCommandLog {
        Lines* out;
        explicit CommandLog(Lines* o) : out(o) {}
        void EndChangeLog() override { out->push_back(" end command"); }
        void SetCommandType(const std::string& d) override { out->push_back(" type " + d); }
        void AddCommandTarget(const std::string& h, const std::string& rs,
                              const std::string& r) override {
            out->push_back(" target " + h + "/" + rs + "/" + r);
        }
        void AddCommandParameter(const std::string& n, const std::string& v) override {
            out->push_back(" param " + n + "=" + v);
        }
    };

protected:
    IAuditConfigChangeLog* CreateAuditChangeLogImpl(EConfigChangeType type, const std::string& user,
                                                    const btl::SYSTEMTIME& time) override {
        lines.push_back("change log " + std::to_string(type) + " " + user + " " +
                        std::to_string(time.wYear));
        m_change = std::make_unique<ChangeLog>(&lines);
        return m_change.get();
    }
    IAuditCommandLog* CreateAuditCommandLogImpl(EConfigChangeType type, const std::string& user,
                                                const btl::SYSTEMTIME& time) override {
        lines.push_back("command log " + std::to_string(type) + " " + user + " " +
                        std::to_string(time.wYear));
        m_command = std::make_unique<CommandLog>(&lines);
        return m_command.get();
    }
    void CloseChangeLogImpl() override { lines.push_back("close"); }

private:
    std::unique_ptr<ChangeLog> m_change;
    std::unique_ptr<CommandLog> m_command;
};

struct FixedDecoder : nvlaudit::IAuditCommandIdentificationDecoder {
    std::string result;
    std::string DecodeCommand(const nvlaudit::CAuditCommandIdentification& id,
                              AuditNameValueList& params) override {
        for (auto& p : params) p.first = "p" + std::to_string(id.GetCommandId());
        return result;
    }
};

const btl::SYSTEMTIME c_time{2026, 12, 4, 17, 13, 45, 30, 250};

void WriteTime(btl::IBTLOutStream& out) {
    for (std::uint16_t v : {2026, 12, 4, 17, 13, 45, 30, 250}) out.WriteUShort(v);
}

Bytes Roundtrip(const CAuditDataStore& store, CAuditDataStore& copy) {
    const Bytes bytes = BodyOf(store);
    ReadFrom(bytes, copy);
    EXPECT_EQ(Hex(bytes), Hex(BodyOf(copy)));
    return bytes;
}

TEST(AuditStore, EmptyStoreIsOneZeroByteAndReplaysOnlyTheClose) {
    CAuditDataStore store;
    EXPECT_EQ("00", Hex(BodyOf(store)));
    EXPECT_EQ(0, store.GetAuditTime().wYear);
    CAuditDataStore copy;
    Roundtrip(store, copy);
    RecordingManager manager;
    copy.ReplayEvents(&manager, nullptr);
    EXPECT_EQ(Lines{"close"}, manager.lines);
}

TEST(AuditStore, CommandLogGoldenBytesAndReplay) {
    CAuditDataStore store;
    CAuditCommandLog* log =
        store.CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, "ops", &c_time);
    log->SetCommandId(7, 9, nvlaudit::CAuditCommandIdentification::ItemPath{1, 2});
    log->AddCommandTarget("H", "", "");
    log->AddCommandParameter("level", "6");
    log->AddCommandParameter("", "x");
    store.CloseChangeLog();
    EXPECT_EQ(2026, store.GetAuditTime().wYear);

    const Bytes expected = Written([](btl::IBTLOutStream& out) {
        out.WriteUChar(2);
        out.WriteUChar(1), out.WriteUChar(5);
        out << std::string("ops");
        WriteTime(out);
        out.WriteUChar(1), out.WriteUInt64(7), out.WriteUInt64(9);
        out << std::string("");
        out.WriteUInt64(1);
        out << std::string("H") << std::string("") << std::string("");
        out.WriteShort(2);
        out << std::string("level") << std::string("6") << std::string("") << std::string("x");
    });
    CAuditDataStore copy;
    EXPECT_EQ(Hex(expected), Hex(Roundtrip(store, copy)));

    FixedDecoder decoder;
    decoder.result = "Logging:Set level";
    RecordingManager manager;
    copy.ReplayEvents(&manager, &decoder);
    EXPECT_EQ((Lines{"command log 5 ops 2026", " type Logging:Set level", " target H//",
                     " param p9=6", " param p9=x", " end command", "close"}),
              manager.lines);
    // The decoded description replaces the identification.
    EXPECT_EQ(nullptr, copy.GetCommandLog()->GetIdentification());
    const Bytes after = BodyOf(copy);
    EXPECT_EQ(0, after[1 + 1 + 1 + 4 + 3 + 16]);

    CAuditDataStore unknown;
    ReadFrom(expected, unknown);
    decoder.result.clear();
    RecordingManager other;
    unknown.ReplayEvents(&other, &decoder);
    ASSERT_NE(nullptr, unknown.GetCommandLog()->GetIdentification());
    EXPECT_EQ(" type ", other.lines[1]);
}

TEST(AuditStore, ChangeLogWithItemsAndValues) {
    CAuditDataStore store;
    IAuditConfigChangeLog* log =
        store.CreateAuditChangeLog(CAuditChangeTypes::DynamicConfig, "alice", &c_time);
    IAuditConfigChangeItem* item = log->AddChangeItem();
    item->SetIdentification("Field", "H/RS/BID", IAuditConfigChangeItem::Edited);
    item->AddChangeValue("Length", "12", "");
    item->AddChangeValueSet({{"a", "1"}}, {{"a", "2"}, {"b", "3"}});
    log->AddChangeItem()->SetIdentification("Record", "H/RS/R", IAuditConfigChangeItem::Removed);
    store.CloseChangeLog();

    CAuditDataStore copy;
    const Bytes bytes = Roundtrip(store, copy);
    EXPECT_EQ(1, bytes[0]);
    // First value: flags 7 (name, new, old) with an empty old text.
    const Bytes firstValue = Written([](btl::IBTLOutStream& out) {
        out.WriteUChar(0x07);
        out << std::string("Length") << std::string("12") << std::string("");
    });
    EXPECT_NE(Hex(bytes).find(Hex(firstValue)), std::string::npos);

    const auto& items =
        static_cast<const nvlaudit::CAuditConfigChangeLog*>(copy.GetChangeLog())->GetItems();
    ASSERT_EQ(2u, items.size());
    const auto& values = items.front().GetValues();
    ASSERT_EQ(2u, values.size());
    EXPECT_TRUE(values.front().GetName() && !values.front().GetNewSet());
    EXPECT_TRUE(!values.back().GetName() && values.back().GetOldSet() && values.back().GetNewSet());

    RecordingManager manager;
    copy.ReplayEvents(&manager, nullptr);
    EXPECT_EQ((Lines{"change log 0 alice 2026", " item", "  ident Field H/RS/BID 3",
                     "  value Length [12] []", "  set [a=1] [a=2,b=3]", "  end item", " item",
                     "  ident Record H/RS/R 1", "  end item", " end log", "close"}),
              manager.lines);
}

TEST(AuditStore, HandlerAndKernelLogTogetherWithACommandLog) {
    CAuditDataStore store;
    IAuditConfigChangeLog* hk =
        store.CreateAuditChangeLog(CAuditChangeTypes::HandlerAndKernelFeatures, "kernel", &c_time);
    IAuditConfigChangeItem* item = hk->AddChangeItem();
    item->AddAuditValue("Feature A");
    item->AddAuditValue("Feature B");
    CAuditCommandLog* command =
        store.CreateAuditCommandLog(CAuditChangeTypes::KernelCommand, "ops", nullptr);
    command->SetCommandType("Restart");
    store.CloseChangeLog();

    CAuditDataStore copy;
    const Bytes bytes = Roundtrip(store, copy);
    EXPECT_EQ(6, bytes[0]);
    EXPECT_EQ(CAuditDataStore::HandlerAndKernelLog, copy.GetChangeLogKind());
    RecordingManager manager;
    copy.ReplayEvents(&manager, nullptr);
    // Opening the change log ends the command log first.
    EXPECT_EQ(
        (Lines{"command log 7 ops " + std::to_string(copy.GetCommandLog()->GetAuditTime().wYear),
               " type Restart", " end command", "close", "change log 8 kernel 2026", " item",
               "  audit Feature A", "  audit Feature B", "  end item", " end log", "close"}),
        manager.lines);

    CAuditDataStore configOnly;
    configOnly.CreateAuditChangeLog(CAuditChangeTypes::NewConfig, "u", &c_time);
    EXPECT_EQ(1, BodyOf(configOnly)[0]);
}

TEST(AuditStore, ParametersAsText) {
    CAuditCommandLog::ControlParams params;
    params.emplace_back(1, 5);
    params.emplace_back(true);
    params.emplace_back(-12);
    params.emplace_back(2.5);
    params.emplace_back(std::string("text"));
    params.emplace_back(0.5, 1.25);
    params.emplace_back();
    CAuditCommandLog log;
    log.AddParameters(params);
    EXPECT_EQ(AuditNameValueList({{"", "1 - 5"},
                                  {"", "True"},
                                  {"", "-12"},
                                  {"", "2.500000"},
                                  {"", "text"},
                                  {"", "0.500000 - 1.250000"},
                                  {"", ""}}),
              log.GetParameters());
}

TEST(AuditStore, ParameterCountLimits) {
    CAuditCommandLog big;
    for (int i = 0; i < 32768; ++i) big.AddCommandParameter("", "");
    EXPECT_THROW(BodyOf(big), nvlaudit::CAuditStreamException);
    big.SetCommandType("x");

    const Bytes negative = Written([](btl::IBTLOutStream& out) {
        out.WriteUChar(1), out.WriteUChar(5);
        out << std::string("u");
        WriteTime(out);
        out.WriteUChar(0);
        out << std::string("d");
        out.WriteUInt64(0);
        out.WriteShort(-3);
    });
    CAuditCommandLog read;
    ReadFrom(negative, read);
    EXPECT_TRUE(read.GetParameters().empty());
    EXPECT_EQ("d", read.GetDescription());
}

TEST(AuditStore, DamagedStreamsThrow) {
    const std::vector<Bytes> cases = {
        Bytes{5},
        Written([](btl::IBTLOutStream& out) {
            out.WriteUChar(1), out.WriteUChar(0);
            WriteTime(out);
            out << std::string("u");
            out.WriteUInt64(~0ull);
        }),
        Written([](btl::IBTLOutStream& out) {
            out.WriteUChar(2), out.WriteUChar(1), out.WriteUChar(5);
            out << std::string("u");
            WriteTime(out);
            out.WriteUChar(0);
            out << std::string("d");
            out.WriteUInt64(1ull << 50);
        }),
        Written([](btl::IBTLOutStream& out) {
            out.WriteUChar(2), out.WriteUChar(1), out.WriteUChar(5);
            out << std::string("u");
            WriteTime(out);
            out.WriteUChar(0);
            out << std::string("d");
            out.WriteUInt64(0);
            out.WriteShort(30000);
        }),
    };
    for (const Bytes& bytes : cases) {
        CAuditDataStore store;
        EXPECT_ANY_THROW(ReadFrom(bytes, store)) << Hex(bytes);
    }
    CAuditDataStore store;
    EXPECT_THROW(ReadFrom(Bytes{1}, store), btl::BTLBufferUnderrunException);
}

// The audit watcher's part: every edit becomes a change item described by the item itself.
class EditAuditor : public nvlcfg::IConfigChange {
public:
    explicit EditAuditor(IAuditConfigChangeLog& log) : m_log(log) {}
    void OnFieldEdit(const nvlcfg::CHandler& h, const nvlcfg::CRecordSet& rs,
                     const nvlcfg::CField& f, nvlcfg::CField::PropIds id) override {
        Describe(f, "Field", h.GetName() + "/" + rs.GetName() + "/" + f.GetName(), id);
    }
    void OnHandlerEdit(const nvlcfg::CHandler& h, nvlcfg::CHandler::PropIds id) override {
        Describe(h, "Handler", h.GetName(), id);
    }

private:
    template <class Item>
    void Describe(const Item& item, const char* kind, const std::string& path, unsigned int id) {
        IAuditConfigChangeItem* change = m_log.AddChangeItem();
        change->SetIdentification(kind, path, IAuditConfigChangeItem::Edited);
        item.AuditPropertyChange(id, change, nullptr);
    }
    IAuditConfigChangeLog& m_log;
};

TEST(AuditStore, ConfigurationEditsBecomeChangeItems) {
    nvlcfg::CConfig config(true);
    nvlcfg::CHandler& h = config.Handlers().Add("H");
    nvlcfg::CField& f = h.RecordSets().Add("RS").Fields().Add("BID");
    f.Properties().SetPropertyLong(nvlcfg::CField::Length, 10, true);

    CAuditDataStore store;
    IAuditConfigChangeLog* log =
        store.CreateAuditChangeLog(CAuditChangeTypes::DynamicConfig, "alice", &c_time);
    EditAuditor auditor(*log);
    config.GetChangeNotifier().Register(auditor);
    f.Properties().SetPropertyLong(nvlcfg::CField::Length, 12, true);
    h.Properties().SetPropertyBool(nvlcfg::CHandler::DelayedPageImages, true, true);
    const std::int32_t handlers[] = {1};
    f.Properties().SetPropertyArray(nvlcfg::CField::rt_Handlers, handlers, 1, true);
    config.GetChangeNotifier().Deregister(auditor);
    store.CloseChangeLog();

    CAuditDataStore copy;
    Roundtrip(store, copy);
    RecordingManager manager;
    copy.ReplayEvents(&manager, nullptr);
    EXPECT_EQ((Lines{"change log 0 alice 2026", " item", "  ident Field H/RS/BID 3",
                     "  value Length [12] [10]", "  end item", " item", "  ident Handler H 3",
                     "  value DelayedPageImages [True] [(Null)]", "  end item", " item",
                     "  ident Field H/RS/BID 3", "  end item", " end log", "close"}),
              manager.lines);
}

}  // namespace
