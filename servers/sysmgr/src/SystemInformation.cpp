// The version and system information the System Manager logs at start. Processor names and
// speeds come from /proc/cpuinfo, memory figures from /proc/meminfo.

#include <Brantel/BTLFileVersion.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <Brantel/BTLStringUtils.h>
#include <PlexaroConst/NvlConst.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SysMgrApp.h"

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

struct Processor {
    std::string name;
    int mhz = 0;
};

std::vector<Processor> ReadProcessors() {
    std::vector<Processor> processors;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (key == "processor") processors.emplace_back();
        if (processors.empty()) continue;
        if (key == "model name") processors.back().name = value;
        if (key == "cpu MHz") processors.back().mhz = std::atoi(value.c_str());
    }
    return processors;
}

// A /proc/meminfo figure in bytes; 0 when missing.
int64_t MemInfoBytes(const char* name) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
    }
    return 0;
}

template <class... Args>
std::string Format(const char* format, Args... args) {
    std::string out;
    btl::FormatString(out, format, args...);
    return out;
}

}  // namespace

std::string VersionInformation() {
    btl::BTLFileVersions versions;
    const std::string folder = ProgramFolder();
    for (const char* extension : {"", "so", "hcd", "tcd"}) versions.Read(folder.c_str(), extension);
    versions.ReadCRT();
    std::string list;
    for (auto it = versions.GetBegin(); it != versions.GetEnd(); ++it) {
        const btl::BTLFileVersion* version = *it;
        list += Format("%s\t%s\t%s\t%s\t%s\r\n", version->GetFileName().c_str(),
                       version->GetProductVersion().c_str(), version->GetFileVersion().c_str(),
                       version->GetDescription().c_str(), version->GetCompany().c_str());
    }
    const char* mode = sizeof(void*) == 8 ? "[Native 64-Bit]" : "[Native 32-Bit]";
    return Format("%s Version Information %s\r\n%s", nvlconst::GetProductName().c_str(), mode,
                  list.c_str());
}

std::string SystemInformation() {
    const std::vector<Processor> processors = ReadProcessors();
    std::string lines;
    for (size_t i = 0; i < processors.size(); ++i) {
        lines += Format("Processor %d   : %s (~%d MHz)\r\n", static_cast<int>(i),
                        processors[i].name.c_str(), processors[i].mhz);
    }
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return Format(
        "System Information\r\nComputer Name : %s\r\nProcessors    : %d\r\n%sAvail Phys Mem: "
        "%lld MB\r\nTotal Phys Mem: %lld MB",
        btl::GetComputerNameA().c_str(), static_cast<int>(count), lines.c_str(),
        static_cast<long long>(MemInfoBytes("MemAvailable") >> 20),
        static_cast<long long>(MemInfoBytes("MemTotal") >> 20));
}
