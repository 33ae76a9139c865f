#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PLXPageStripEngine/PageStripEngCfg.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "StripTestSupport.h"

namespace {

namespace fs = std::filesystem;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

struct Result {
    int code;
    std::string out;
    std::string err;
};

class PagestripProgram : public ::testing::Test {
protected:
    Result Run(const std::vector<std::string>& args) {
        std::string cmd = std::string("'") + PLEXARO_PAGESTRIP + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd +=
            " > '" + home.Path("out.txt").string() + "' 2> '" + home.Path("err.txt").string() + "'";
        ChildProcess child("/bin/sh", {"/bin/sh", "-c", cmd});
        const auto code = child.Wait(std::chrono::seconds(30));
        return {code.value_or(-1), ReadFile(home.Path("out.txt")), ReadFile(home.Path("err.txt"))};
    }
    std::string Write(const std::string& name, const std::string& content) {
        std::ofstream(home.Path(name), std::ios::binary) << content;
        return home.Path(name).string();
    }
    std::string DefinitionBytes() {
        const std::string hex = striptest::ToText(*striptest::QuoteDef());
        std::string b;
        for (size_t i = 0; i < hex.size(); i += 2)
            b += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return b;
    }
    TempInstallation home;
};

TEST_F(PagestripProgram, AppliesAPageThenAPartialUpdate) {
    const std::string def = Write("quote.PageStripDef", DefinitionBytes());
    std::string page;
    for (const auto& row : striptest::QuotePage()) page += row + "\n";
    const std::string pageFile = Write("page.txt", page);
    const std::string update = Write("update.txt", "5 21 0.9007\n");
    const Result r = Run({def, pageFile, update});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> out;
    for (std::string l; std::getline(lines, l);) out.push_back(l);
    ASSERT_EQ(out.size(), 2u + 4u + 1u + 1u + 24u + 1u) << r.out;
    EXPECT_EQ(out[0].rfind("OnPSAdd\tquote\t", 0), 0u);
    EXPECT_EQ(out[2], "OnPSData\tquote\tEUR\tBID\t1.1000");
    EXPECT_EQ(out[5], "OnPSData\tquote\tUSD\tASK\t0.9005");
    EXPECT_EQ(out[6], "OnPSData\tquote\tUSD\tASK\t0.9007") << "one value for one written cell";
    EXPECT_EQ(out[7], "PAGE\tpage");
    EXPECT_EQ(out[8], "ROW_1\tQuotes" + std::string(74, ' '));
    EXPECT_EQ(out[12], "ROW_5\tUSD       0.9000    0.9007" + std::string(54, ' '));
    EXPECT_EQ(out[31], "ROW_24\t" + std::string(80, ' '));
    EXPECT_EQ(out[32], "");
    EXPECT_EQ(r.err, "");
}

TEST_F(PagestripProgram, BadDefinitionFilesGiveAnErrorLineAndAnOrderlyExit) {
    const std::string good = DefinitionBytes();
    std::string oversized = good.substr(0, 9);
    oversized += std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8);
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 3), "Failed to load page stripping definition"},
        {"empty", "", "unable to destream configuration for page group [empty]"},
        {"newer", "\x08" + good.substr(1), "created using a newer version"},
        {"oversized", oversized, "Page stripping definition is malformed"},
    };
    const std::string page = Write("page.txt", "hello\n");
    for (const Case& c : cases) {
        const Result r = Run({Write(std::string(c.name) + ".PageStripDef", c.bytes), page});
        EXPECT_EQ(r.code, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

TEST_F(PagestripProgram, UsageAndUnreadableFiles) {
    EXPECT_EQ(Run({}).code, 2);
    const Result r = Run({home.Path("missing.PageStripDef").string(), "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read definition file"), std::string::npos);
}

}  // namespace
