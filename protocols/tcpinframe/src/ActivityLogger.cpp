#include "TcpInFrame/ActivityLogger.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "Brantel/BTLProcessUtils.h"

namespace tcpi {

namespace {

std::string SafeFileName(const std::string& name) {
    std::string safe = name.empty() ? std::string("_") : name;
    for (char& c : safe) {
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    }
    if (safe == "." || safe == "..") safe = "_";
    return safe;
}

}  // namespace

CActivityLogger::~CActivityLogger() {
    if (m_file != nullptr) std::fclose(m_file);
}

void CActivityLogger::Initialize(const std::string& handlerName, int64_t maxBytes) {
    Initialize(btl::GetInstallRootPath(), handlerName, maxBytes);
}

void CActivityLogger::Initialize(const std::string& baseFolder, const std::string& handlerName,
                                 int64_t maxBytes) {
    m_max_bytes = std::clamp<int64_t>(maxBytes, 0, kMaxSize_bytes);
    std::string folder = baseFolder;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    folder += "/Logs";
    mkdir(folder.c_str(), 0755);
    const std::string name = SafeFileName(handlerName);
    m_currentPath = folder + "/" + name + "_Activity_Current.log";
    m_archivePath = folder + "/" + name + "_Activity_Archive.log";
    Open();
}

void CActivityLogger::Open() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = std::fopen(m_currentPath.c_str(), "w");
}

void CActivityLogger::WriteActivity(const std::list<std::string>& lines,
                                    const std::string& address) {
    if (m_file == nullptr) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    m_entry.assign(stamp).append(" IP_ADDR=[").append(address).append("]\r\n");
    for (const auto& line : lines) m_entry.append(line).append("\r\n");
    Flush();
}

void CActivityLogger::Flush() {
    m_entry.append("\r\n");
    std::fwrite(m_entry.data(), 1, m_entry.size(), m_file);
    std::fflush(m_file);
    const long position = std::ftell(m_file);
    if (position < 0 || position <= m_max_bytes) return;
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_archivePath.c_str());
    std::rename(m_currentPath.c_str(), m_archivePath.c_str());
    Open();
}

}  // namespace tcpi
