#pragma once

// A page formatting engine owner for tests: records and chains are scripted, every call the
// engine makes is written to a journal, published pages are kept row by row, and time comes
// from a manual clock. Log lines of the engine are captured by level.

#include <Brantel/BTLLogging.h>
#include <PLXPageFormatEngine/PFSEngine.h>
#include <PlexaroTesting/LogCapture.h>

#include <map>
#include <string>
#include <vector>

#include "PFSTestClock.h"

namespace pfs_test {

// Fatal entries end the process, as they would outside tests.
struct LogCapture : ::plexaro::testing::LogCapture {
    LogCapture() : ::plexaro::testing::LogCapture("", false) {}
};

inline std::vector<LogCapture::Entry>& CapturedLog() { return LogCapture::Entries(); }

struct PublishedPage {
    std::string recordSet;
    std::string page;
    std::map<std::string, std::string> changedRows;  // row field name -> text
    std::vector<std::string> rows;                   // every row
};

class TestEngine : public CPFSEngine {
public:
    TestEngine() { SetClock(&clock); }
    ~TestEngine() override {
        if (shutdownOnDestroy) PFSShutdown();
    }

    // --- script ---
    void SetField(const std::string& record, const std::string& field, const std::string& value) {
        records[record][field] = value;
        std::vector<CPFSRecordToken*> tokens;
        for (auto& [token, name] : subscribed) {
            if (name == record) tokens.push_back(token);
        }
        for (CPFSRecordToken* token : tokens) {
            if (subscribed.count(token) != 0) Deliver(token, {{field, value}});
        }
    }
    void SetChain(const std::string& chain, const std::vector<std::string>& names) {
        chains[chain] = names;
        auto it = chainTokens.find(chain);
        if (it != chainTokens.end()) DeliverChain(chain, it->second);
    }

    // --- engine callbacks ---
    void OnPFSRequestRecord(const char* rs, const char* page, const char* record,
                            CPFSRecordToken* token) override {
        journal.push_back(std::string("request ") + record);
        requestPageNames.push_back(page);
        subscribed[token] = record;
        auto it = records.find(record);
        if (it == records.end()) return;
        std::vector<std::pair<std::string, std::string>> values(it->second.begin(),
                                                                it->second.end());
        Deliver(token, values);
    }
    void OnPFSCloseRecord(const char* rs, const char* record, CPFSRecordToken* token) override {
        journal.push_back(std::string("close ") + record);
        subscribed.erase(token);
    }
    void OnPFSRequestChain(const char* rs, const char* page, const char* chain,
                           CPFSChainToken* token, int fullSubj, const char* seg) override {
        journal.push_back(std::string("chain ") + chain + " " + std::to_string(fullSubj) + " " +
                          seg);
        chainTokens[chain] = token;
        if (chains.count(chain) != 0) DeliverChain(chain, token);
    }
    void OnPFSCloseChain(const char* rs, const char* page, const char* chain) override {
        journal.push_back(std::string("closechain ") + chain);
        chainTokens.erase(chain);
    }
    void OnPFSPublishPage(const char* rs, const CPFSPageImage* page) override {
        PublishedPage out{rs, page->GetPageName().data(), {}, {}};
        for (int r = 0; r < page->GetRows(); ++r) {
            qz::QZString text;
            int changed = 0;
            page->GetRow(r, &text, &changed);
            out.rows.emplace_back(text.data(), text.length());
            if (changed != 0) out.changedRows[page->GetRowName(r).data()] = out.rows.back();
        }
        published.push_back(out);
    }

    // The rows of the latest publication of a page, or nothing.
    const PublishedPage* LastPublished(const std::string& page) const {
        for (auto it = published.rbegin(); it != published.rend(); ++it) {
            if (it->page == page) return &*it;
        }
        return nullptr;
    }
    int Journal(const std::string& entry) const {
        int n = 0;
        for (const auto& e : journal) n += e == entry ? 1 : 0;
        return n;
    }
    void Restore() { OnPFSSessionRestored(); }

    ManualClock clock;
    bool shutdownOnDestroy = true;
    std::map<std::string, std::map<std::string, std::string>> records;
    std::map<std::string, std::vector<std::string>> chains;
    std::map<CPFSRecordToken*, std::string> subscribed;
    std::map<std::string, CPFSChainToken*> chainTokens;
    std::vector<std::string> journal;
    std::vector<std::string> requestPageNames;
    std::vector<PublishedPage> published;

private:
    void Deliver(CPFSRecordToken* token,
                 const std::vector<std::pair<std::string, std::string>>& values) {
        std::vector<legacy::CFieldValue> storage;
        storage.reserve(values.size());
        qz::TPtrDlist<legacy::CFieldValue> list;
        for (const auto& [name, value] : values) {
            storage.emplace_back(name.c_str(), value.c_str());
            list.append(&storage.back());
        }
        OnPFSRecordUpdate("", list, token);
    }
    void DeliverChain(const std::string& chain, CPFSChainToken* token) {
        qz::TValDlist<qz::QZString> names;
        for (const auto& name : chains[chain]) names.append(name.c_str());
        OnPFSChainUpdate(chain.c_str(), names, token);
    }
};

}  // namespace pfs_test
