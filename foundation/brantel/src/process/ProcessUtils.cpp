#include "Brantel/BTLProcessUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include "platform/ProgramPath.h"

namespace btl {
namespace {

// The kept root and the PLEXARO_HOME text it was computed from. Plain arrays: nothing runs
// before main, and the returned pointer stays valid for the life of the process.
char g_installRoot[PATH_MAX];
char g_installRootSource[PATH_MAX];
bool g_installRootFromEnv = false;
std::mutex g_installRootMutex;

bool StoreRoot(const std::filesystem::path& root) {
    std::string text = root.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.empty() || text.size() >= sizeof g_installRoot) return false;
    std::memcpy(g_installRoot, text.c_str(), text.size() + 1);
    return true;
}

bool RootFromEnvironment(const char* home) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(home, ec);
    if (ec || !StoreRoot(root)) return false;
    std::strncpy(g_installRootSource, home, sizeof g_installRootSource - 1);
    g_installRootFromEnv = true;
    return true;
}

bool RootFromProgram() {
    const std::string exe = platform::GetProgramFilePath();
    if (exe.empty()) return false;
    // The parent of the program's folder; the root's parent is the root itself.
    const std::filesystem::path folder = std::filesystem::path(exe).parent_path();
    if (!StoreRoot(folder.has_relative_path() ? folder.parent_path() : folder)) return false;
    g_installRootFromEnv = false;
    return true;
}

// Brings the kept root up to date; the caller holds g_installRootMutex.
const char* CurrentInstallRoot() {
    const char* home = std::getenv("PLEXARO_HOME");
    if (home != nullptr && *home != '\0') {
        const bool current =
            g_installRootFromEnv && g_installRoot[0] != '\0' &&
            std::strncmp(home, g_installRootSource, sizeof g_installRootSource) == 0;
        if (!current && !RootFromEnvironment(home)) g_installRoot[0] = '\0';
    } else if (g_installRootFromEnv || g_installRoot[0] == '\0') {
        if (!RootFromProgram()) g_installRoot[0] = '\0';
    }
    return g_installRoot;
}

}  // namespace

const char* GetInstallRootPath() {
    std::lock_guard<std::mutex> lock(g_installRootMutex);
    return CurrentInstallRoot();
}

std::string GetProgramFolderPath() {
    std::lock_guard<std::mutex> lock(g_installRootMutex);
    const std::string root = CurrentInstallRoot();
    if (g_installRootFromEnv && !root.empty()) {
        return root.back() == '/' ? root + "bin/" : root + "/bin/";
    }
    const std::string exe = platform::GetProgramFilePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string GetComputerNameA() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return std::string(name);
}

std::string& GetWin32ErrorString(uint32_t code, std::string& text) {
    text.clear();
    // strerrordesc_np answers null for a code it does not know, where strerror would make up
    // "Unknown error N"; its texts are the untranslated English ones.
    if (code <= static_cast<uint32_t>(INT_MAX)) {
        if (const char* desc = strerrordesc_np(static_cast<int>(code))) text = desc;
    }
    return text;
}

std::string GetLastWin32ErrorString() {
    const int code = errno;
    std::string text;
    if (strerrordesc_np(code) != nullptr) {
        char buf[256];
        buf[0] = '\0';
        const char* msg = strerror_r(code, buf, sizeof buf);
        if (msg != nullptr) text = msg;
    }
    errno = code;
    return text;
}

bool EnableLowFragmentationHeap() {
    return true;
}

bool IsLowFragmentationHeapEnabled() {
    return true;
}

}  // namespace btl
