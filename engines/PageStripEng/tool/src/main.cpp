// pagestrip DEF.PageStripDef PAGE.txt [UPDATE.txt]
//
// Strips one page with one definition file: the page file's lines are written as the page's
// rows, then each line "<row> <column> <text>" of the update file (row and column counted from
// 1) is written as one fragment. Prints one line per sink call ("OnPSAdd", "OnPSDrop",
// "OnPSData", tab-separated) and then the page images. Log lines of errors and warnings go to
// standard error. Exits 0, or 1 when the definition was refused or a file could not be read.

#include <Brantel/BTLLogging.h>
#include <Strandel/QZString.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "PLXPageStripEngine/ExtractRules.h"
#include "PLXPageStripEngine/PageStripEng.h"

namespace {

class PrintingSink : public IPageStripSink {
public:
    void OnPSAdd(const char* group, const char* record) override {
        std::printf("OnPSAdd\t%s\t%s\n", group, record);
    }
    void OnPSDrop(const char* group, const char* record) override {
        std::printf("OnPSDrop\t%s\t%s\n", group, record);
    }
    void OnPSData(const char* group, const char* record, const char* field,
                  const char* value) override {
        std::printf("OnPSData\t%s\t%s\t%s\t%s\n", group, record, field, value);
    }
};

struct Fragment {
    int row;
    int column;
    std::string text;
};

// Delivers a list of fragments, one per MoveNext.
class FragmentUpdate : public IPageUpdate {
public:
    explicit FragmentUpdate(std::vector<Fragment> fragments) : m_fragments(std::move(fragments)) {}
    int MoveNext() override { return ++m_next <= m_fragments.size() ? 1 : 0; }
    int GetFragment(int& row, int& column, qz::QZString& text) override {
        const Fragment& f = m_fragments[m_next - 1];
        row = f.row;
        column = f.column;
        text = qz::QZString(f.text.data(), f.text.size());
        return 1;
    }
    void Reset() override { m_next = 0; }

private:
    std::vector<Fragment> m_fragments;
    size_t m_next = 0;
};

bool ReadLines(const char* path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool ReadHexText(const char* path, std::string& hex) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : bytes.str()) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return true;
}

// "<row> <column> <text>": row and column from 1; the text is the rest after one space.
bool ParseUpdateLine(const std::string& line, Fragment& f) {
    char* end = nullptr;
    const long row = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || *end != ' ') return false;
    const char* p = end + 1;
    const long col = std::strtol(p, &end, 10);
    if (end == p || (*end != ' ' && *end != '\0')) return false;
    if (row < 1 || col < 1 || row > 1000000 || col > 1000000) return false;
    f.row = static_cast<int>(row - 1);
    f.column = static_cast<int>(col - 1);
    f.text = *end == ' ' ? std::string(end + 1) : std::string();
    return true;
}

void LogToStderr(int level, int64_t, const char* text) {
    if (level <= btl::LOG_LEVEL_ERROR)
        std::fprintf(stderr, "Error: %s\n", text);
    else if (level == btl::LOG_LEVEL_WARN)
        std::fprintf(stderr, "Warn: %s\n", text);
}

int Run(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: pagestrip DEF.PageStripDef PAGE.txt [UPDATE.txt]\n");
        return 2;
    }
    const std::string group = std::filesystem::path(argv[1]).stem().string();
    const std::string page = std::filesystem::path(argv[2]).stem().string();
    int rc = 0;

    std::string hex;
    if (!ReadHexText(argv[1], hex)) {
        std::fprintf(stderr, "Error: cannot read definition file %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> pageLines, updateLines;
    if (!ReadLines(argv[2], pageLines) || (argc == 4 && !ReadLines(argv[3], updateLines))) {
        std::fprintf(stderr, "Error: cannot read page or update file\n");
        return 1;
    }

    CPageStripEng engine;
    PrintingSink sink;
    if (engine.AddPageGroupConfiguration(group.c_str(), group, hex, {page}, 0) == nullptr) rc = 1;

    std::vector<Fragment> whole;
    for (size_t i = 0; i < pageLines.size(); ++i)
        whole.push_back({static_cast<int>(i), 0, pageLines[i]});
    FragmentUpdate first(std::move(whole));
    engine.ApplyPageUpdate(page.c_str(), &first, &sink);

    std::vector<Fragment> partial;
    for (const auto& line : updateLines) {
        if (line.empty()) continue;
        Fragment f;
        if (!ParseUpdateLine(line, f)) {
            std::fprintf(stderr, "Error: update line not of the form <row> <column> <text>: %s\n",
                         line.c_str());
            rc = 1;
            continue;
        }
        partial.push_back(std::move(f));
    }
    if (!partial.empty()) {
        FragmentUpdate second(std::move(partial));
        engine.ApplyPageUpdate(page.c_str(), &second, &sink);
    }
    std::fflush(stdout);

    std::string dump = (std::filesystem::temp_directory_path() / "pagestrip_XXXXXX").string();
    const int fd = ::mkstemp(dump.data());
    if (fd < 0) return 1;
    ::close(fd);
    if (engine.DumpPageImages(dump.c_str())) {
        std::ifstream in(dump, std::ios::binary);
        std::cout << in.rdbuf();
        std::cout.flush();
    } else {
        rc = 1;
    }
    std::remove(dump.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    btl::InitializeLoggingDir("pagestrip", false, "", true, true);
    btl::SetLoggingProc(&LogToStderr);
    CExtractRuleManager::Initialize();
    int rc;
    try {
        rc = Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        rc = 1;
    }
    CExtractRuleManager::Shutdown();
    btl::ShutdownLogging();
    return rc;
}
