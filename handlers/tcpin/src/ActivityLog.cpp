#include "ActivityLog.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int32_t kMaxSize_MB = 2047;

std::string SafeFileName(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return safe;
}

}  // namespace

CActivityLog::~CActivityLog() {
    if (m_file != nullptr) std::fclose(m_file);
}

void CActivityLog::Open(const std::string& root, const std::string& handlerName,
                        int32_t maxSize_MB) {
    m_maxSize_bytes = std::clamp(maxSize_MB, 0, kMaxSize_MB) << 20;
    const std::string folder = root + "/Logs";
    mkdir(folder.c_str(), 0755);
    const std::string name = SafeFileName(handlerName);
    m_currentPath = folder + "/" + name + "_Activity_Current.log";
    m_archivePath = folder + "/" + name + "_Activity_Archive.log";
    if (m_file != nullptr) std::fclose(m_file);
    m_file = std::fopen(m_currentPath.c_str(), "w");
}

void CActivityLog::Write(const char* function, const std::string& param, const std::string& record,
                         const tcpin::TFieldList& fields, const std::string& peer) {
    if (m_file == nullptr) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    m_line.assign(stamp);
    m_line.append(" IPAddr=").append(peer);
    m_line.append(" Func=").append(function);
    m_line.append(" Param=").append(param);
    m_line.append(" Record=").append(record);
    m_line.append(" Values=");
    for (const auto& [field, value] : fields)
        m_line.append("(").append(field).append("=").append(value).append(")");
    m_line.append("\r\n");
    std::fwrite(m_line.data(), 1, m_line.size(), m_file);
    std::fflush(m_file);

    const off_t position = ftello(m_file);
    if (position < 0 || position <= m_maxSize_bytes) return;
    std::fclose(m_file);
    std::remove(m_archivePath.c_str());
    std::rename(m_currentPath.c_str(), m_archivePath.c_str());
    m_file = std::fopen(m_currentPath.c_str(), "w");
}
