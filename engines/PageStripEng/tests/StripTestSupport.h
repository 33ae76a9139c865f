#pragma once

// Shared pieces of the page stripping tests: log capture, a recording sink, a scripted update
// and the quote page example (rows EUR and USD, columns BID and ASK).

#include <Brantel/BTLLogging.h>
#include <PlexaroTesting/LogCapture.h>

#include <memory>
#include <string>
#include <vector>

#include "PLXPageStripEngine/ExtractRules.h"
#include "PLXPageStripEngine/PageImage.h"
#include "PLXPageStripEngine/PageStripDef.h"
#include "PLXPageStripEngine/PageStripSink.h"

namespace striptest {

// The process log while it lives; fatal reports return.
struct LogCapture : ::plexaro::testing::LogCapture {
    LogCapture() : ::plexaro::testing::LogCapture("striptest") {}
    // Whether an error or warning line contains `part`.
    bool Has(const std::string& part) const {
        for (const Entry& e : Entries()) {
            const bool errorOrWarning =
                e.level <= btl::LOG_LEVEL_ERROR || e.level == btl::LOG_LEVEL_WARN;
            if (errorOrWarning && e.text.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

// The extract rule registry for one test.
struct Rules {
    Rules() { CExtractRuleManager::Initialize(); }
    ~Rules() { CExtractRuleManager::Shutdown(); }
};

// Records every sink call as one line: "ADD rec", "DROP rec", "DATA rec field value".
class RecordingSink : public IPageStripSink {
public:
    void OnPSAdd(const char*, const char* record) override {
        calls.push_back(std::string("ADD ") + record);
    }
    void OnPSDrop(const char*, const char* record) override {
        calls.push_back(std::string("DROP ") + record);
    }
    void OnPSData(const char* group, const char* record, const char* field,
                  const char* value) override {
        lastGroup = group;
        calls.push_back(std::string("DATA ") + record + " " + field + " " + value);
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> calls;
    std::string lastGroup;
};

struct Fragment {
    int row, column;
    std::string text;
};

class ScriptedUpdate : public IPageUpdate {
public:
    explicit ScriptedUpdate(std::vector<Fragment> f) : m_f(std::move(f)) {}
    int MoveNext() override { return ++m_next <= m_f.size() ? 1 : 0; }
    int GetFragment(int& row, int& column, qz::QZString& text) override {
        const Fragment& f = m_f[m_next - 1];
        row = f.row;
        column = f.column;
        text = qz::QZString(f.text.data(), f.text.size());
        return 1;
    }
    void Reset() override { m_next = 0; }

private:
    std::vector<Fragment> m_f;
    size_t m_next = 0;
};

// An update that writes whole rows from row 0.
inline ScriptedUpdate Rows(const std::vector<std::string>& rows) {
    std::vector<Fragment> f;
    for (size_t i = 0; i < rows.size(); ++i) f.push_back({static_cast<int>(i), 0, rows[i]});
    return ScriptedUpdate(std::move(f));
}

// The quote page: 80 by 24, one region at column 0, row 2, 40 wide, 3 high: a label row
// (offset 0) holding BID at column 10 and ASK at column 20, data rows A and B (offsets 1, 2)
// whose labels are read from the label column (columns 0..9): EUR and USD.
inline std::unique_ptr<CPageStripDef> QuoteDef() {
    auto def = std::make_unique<CPageStripDef>(80, 24);
    CExtractRegion* r = def->AddRegion(0, 2, 40, 3);
    r->AddRow(def->GetNextDescID(), 0)->HasLabel(0);
    r->AddRow(def->GetNextDescID(), 1);
    r->AddRow(def->GetNextDescID(), 2);
    r->AddCol(def->GetNextDescID(), 0, 10)->HasLabel(0);
    r->AddCol(def->GetNextDescID(), 10, 10);
    r->AddCol(def->GetNextDescID(), 20, 10);
    return def;
}

inline const std::vector<std::string>& QuotePage() {
    static const std::vector<std::string> rows = {
        "Quotes",
        "",
        "          BID       ASK",
        "EUR       1.1000    1.1002",
        "USD       0.9000    0.9005",
    };
    return rows;
}

inline std::string ToText(const CPageStripDef& def) {
    qz::QZString text;
    def.toString(text);
    return std::string(text.data(), text.length());
}

}  // namespace striptest
