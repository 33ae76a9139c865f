#include "SystemFigures.h"

#include <Brantel/BTLLogging.h>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

bool CProcessorMeter::ReadTimes(std::uint64_t& busy, std::uint64_t& total) {
    std::ifstream in("/proc/stat");
    std::string label;
    if (!(in >> label) || label != "cpu") return false;
    // user nice system idle iowait irq softirq steal
    std::uint64_t fields[8] = {};
    for (std::uint64_t& field : fields) {
        if (!(in >> field)) return false;
    }
    const std::uint64_t idle = fields[3] + fields[4];
    total = 0;
    for (std::uint64_t field : fields) total += field;
    busy = total - idle;
    return true;
}

std::int32_t CProcessorMeter::Sample() {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    const bool valid = ReadTimes(busy, total);
    return Sample(valid, busy, total);
}

std::int32_t CProcessorMeter::Sample(bool valid, std::uint64_t busy, std::uint64_t total) {
    if (!valid) return m_lastValid;
    std::int64_t usage = 0;
    if (m_hasSample && total > m_total) {
        usage = static_cast<std::int64_t>(busy - m_busy) * 100 /
                static_cast<std::int64_t>(total - m_total);
    }
    m_hasSample = true;
    m_busy = busy;
    m_total = total;
    if (usage > 100 || usage < 0) {
        btl::LogInfo("Got invalid CPU usage [%d], discarding it and keeping the last value.",
                     static_cast<int>(usage));
        return m_lastValid;
    }
    m_lastValid = static_cast<std::int32_t>(usage);
    return m_lastValid;
}

std::int32_t MemoryLoadPercent() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    bool haveAvailable = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t value = 0;
        fields >> name >> value;
        if (name == "MemTotal:") total = value;
        if (name == "MemAvailable:") {
            available = value;
            haveAvailable = true;
        }
    }
    if (total == 0 || !haveAvailable || available > total) return 0;
    return static_cast<std::int32_t>((total - available) * 100 / total);
}

std::int32_t DiskUsagePercent(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    struct statvfs disk {};
    if (statvfs(path.c_str(), &disk) != 0) {
        btl::LogErr("Failed to retrieve available disk space for path [%s] (%s)", path.c_str(),
                    std::strerror(errno));
        return 0;
    }
    const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    const std::uint64_t total = static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize;
    if (folder.empty()) {
        if (total == 0) return 0;
        return static_cast<std::int32_t>(100 - free * 100 / total);
    }
    std::uint64_t size = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code fileError;
        if (entry.is_regular_file(fileError)) {
            const auto bytes = entry.file_size(fileError);
            if (!fileError) size += bytes;
        }
    }
    if (size + free == 0) return 0;
    return static_cast<std::int32_t>(size * 100 / (size + free));
}
