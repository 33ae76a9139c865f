// The page formatting engine's record source: record and chain subscriptions, cached values,
// chain keys and their flush, and the sweep, with recording tokens on a real engine object.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PFSRecordStore.h"
#include "SocketTestSupport.h"
#include "TcpInRecords.h"

using tcpin::TFieldList;

namespace {

class Engine : public CPFSEngine {
public:
    void OnPFSRequestRecord(const char*, const char*, const char*, CPFSRecordToken*) override {}
    void OnPFSCloseRecord(const char*, const char*, CPFSRecordToken*) override {}
    void OnPFSRequestChain(const char*, const char*, const char*, CPFSChainToken*, int,
                           const char*) override {}
    void OnPFSPublishPage(const char*, const CPFSPageImage*) override {}
};

class RecordToken : public CPFSRecordToken {
public:
    explicit RecordToken(bool plain) : m_plain(plain) {}
    std::vector<std::string> updates;  // "F=V,F=V" per update
    void OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) override {
        std::string text;
        for (auto it = values.begin(); it != values.end(); ++it)
            text += (text.empty() ? "" : ",") + std::string((*it)->GetName().data()) + "=" +
                    (*it)->GetValue().data();
        updates.push_back(text);
    }
    bool IsCustomRecord() override { return m_plain; }

private:
    bool m_plain;
};

class ChainToken : public CPFSChainToken {
public:
    std::vector<std::string> updates;  // keys joined by blanks
    void OnChainUpdate(qz::TValDlist<qz::QZString>& names) override {
        std::string text;
        for (auto it = names.begin(); it != names.end(); ++it)
            text += (text.empty() ? "" : " ") + std::string(it->data());
        updates.push_back(text);
    }
};

class Writer : public ITcpInRecordWriter {
public:
    std::vector<std::string> writes;
    bool WriteRecord(const std::string& record, const std::string&, const TFieldList&,
                     bool) override {
        writes.push_back(record);
        return true;
    }
    void RemoveRecord(const std::string&, const std::string&) override {}
    bool IsPageBasedRecordSet(const std::string&) override { return false; }
    void TraceValue(const std::string&, const std::string&, const std::string&) override {}
};

class PFSRecordStoreTest : public ::testing::Test {
protected:
    sockettest::LogCapture log_;
    Engine engine_;
    CPFSRecordStore store_{engine_};
    Writer writer_;
    CTcpInRecords records_{writer_, &store_};
};

TEST_F(PFSRecordStoreTest, ASubscribedStaticRecordFeedsTheEngineInsteadOfTheDataModel) {
    RecordToken first(true);
    store_.RequestRecord("R", &first);
    EXPECT_EQ(first.updates, (std::vector<std::string>{""}));

    TFieldList fields{{"BID", "1"}};
    EXPECT_TRUE(records_.Insert("R", "RS", fields));
    EXPECT_TRUE(writer_.writes.empty());
    EXPECT_EQ(first.updates.back(), "BID=1");

    // A second request replays the cached values to both tokens.
    RecordToken second(true);
    store_.RequestRecord("R", &second);
    EXPECT_EQ(first.updates.back(), "BID=1");
    EXPECT_EQ(second.updates, (std::vector<std::string>{"BID=1"}));

    store_.CloseRecord(&first);
    store_.CloseRecord(&second);
    EXPECT_EQ(second.GetClientPtr(), nullptr);
    EXPECT_TRUE(records_.Insert("R", "RS", fields));
    EXPECT_EQ(writer_.writes, (std::vector<std::string>{"R"}));
}

TEST_F(PFSRecordStoreTest, ChainKeysAreAddedOnceFlushedAsOneUpdateAndThinnedBySync) {
    store_.AddTemplate("PAGES");
    store_.AddPage("P1", "PAGES");
    ChainToken chain;
    store_.RequestChain("P1", "CH1", &chain);
    TFieldList none;
    EXPECT_TRUE(records_.DynamicInsert("R1", "CH1", none));
    EXPECT_TRUE(records_.DynamicInsert("R2", "CH1", none));
    EXPECT_TRUE(records_.DynamicInsert("R1", "CH1", none));
    store_.FlushChains();
    EXPECT_EQ(chain.updates, (std::vector<std::string>{"CH1.R1 CH1.R2"}));
    store_.FlushChains();  // nothing changed
    EXPECT_EQ(chain.updates.size(), 1u);

    TFieldList same{{"a", "R1"}, {"b", "R2"}};
    EXPECT_TRUE(records_.DynamicSync("CH1", same));
    store_.FlushChains();
    EXPECT_EQ(chain.updates.size(), 1u);
    TFieldList onlyR2{{"a", "R2"}};
    EXPECT_TRUE(records_.DynamicSync("CH1", onlyR2));
    store_.FlushChains();
    EXPECT_EQ(chain.updates.back(), "CH1.R2");
    EXPECT_TRUE(records_.DynamicDrop("R2", "CH1"));
    store_.FlushChains();
    EXPECT_EQ(chain.updates.back(), "");

    // Values of a chain element reach its subscription.
    RecordToken element(false);
    store_.RequestRecord("CH1.R5", &element);
    TFieldList values{{"BID", "9"}};
    EXPECT_TRUE(records_.DynamicInsert("R5", "CH1", values));
    EXPECT_EQ(element.updates.back(), "BID=9");

    store_.RequestChain("NOPAGE", "CH9", &chain);
    EXPECT_TRUE(log_.Has("Referenced unregistered template [].  Please contact technical support"));
}

TEST_F(PFSRecordStoreTest, UnusedCachedRecordsGoOnTheSixtyFirstSweep) {
    store_.AddTemplate("PAGES");
    TFieldList values{{"BID", "1"}};
    store_.ApplyChainValues("CH", "CH.R1", values);
    ASSERT_EQ(store_.GetCachedRecordCount(), 1u);
    // Sweeps run on every 61st tick, the first at once.
    int ticks = 0;
    while (store_.GetCachedRecordCount() != 0 && ticks < 61 * 70) {
        store_.Sweep();
        ++ticks;
    }
    EXPECT_EQ(ticks, 60 * 61 + 1);
}

}  // namespace
