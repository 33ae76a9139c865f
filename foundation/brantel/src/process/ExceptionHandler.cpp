// Installing and removing the crash support.
#include "Brantel/BTLExceptionHandler.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include <dlfcn.h>

#include "Brantel/BTLFileVersion.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "platform/CrashSignals.h"
#include "platform/ProgramPath.h"

namespace btl {

namespace {

constexpr size_t kMaxApplicationName = 127;

// The file of the module that holds `address`; the running program for null.
std::string ModuleFile(const void* address) {
    Dl_info info{};
    if (address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
        std::strchr(info.dli_fname, '/') != nullptr) {
        return info.dli_fname;
    }
    return platform::GetProgramFilePath();
}

// The folder that receives dumps, ending in '/'.
std::string DumpFolder(const void* module, bool upOneLevel, const char* dumpFolder) {
    if (dumpFolder != nullptr) {
        // Only the directory part counts: a text without a trailing separator names a file,
        // so its last name is dropped. A '\' is read as '/'.
        std::string text = dumpFolder;
        for (char& c : text) {
            if (c == '\\') c = '/';
        }
        const size_t slash = text.rfind('/');
        return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    }
    std::string folder = ModuleFile(module);
    folder.erase(folder.rfind('/') + 1);
    return folder + (upOneLevel ? "../Dmps/" : "Dmps/");
}

}  // namespace

CExceptionHandler::Storage CExceptionHandler::s_spInst;

CExceptionHandler::~CExceptionHandler() {
    BTLRemoveMinidumpSupport();
}

void BTLInitializeMinidumpSupport(const char* applicationName, const void* module, bool upOneLevel,
                                  const char* dumpFolder) {
    CExceptionHandler::Instance();
    if (platform::IsCrashPathArmed()) {
        LogErr("Duplicate call made to BTLInitializeMiniDumpSupport");
        return;
    }
    if (applicationName == nullptr || std::strlen(applicationName) > kMaxApplicationName) {
        LogErr(
            "Invalid or overlength application name [%s] passed to "
            "BTLInitializeMiniDumpSupport",
            applicationName != nullptr ? applicationName : "(null)");
        return;
    }
    const std::string version = BTLFileVersion(nullptr).GetProductVersion();
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::string fileName;
    FormatString(fileName, "%s_%s_%02d%02d%02d_%02d%02d%02d", applicationName, version.c_str(),
                 local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec);

    std::error_code ec;
    const std::filesystem::path relative =
        DumpFolder(module, upOneLevel, dumpFolder) + fileName + ".dmp";
    std::string path = std::filesystem::absolute(relative, ec).lexically_normal().string();
    if (ec || path.size() >= PATH_MAX ||
        !platform::ArmCrashPath(applicationName, version.c_str(), path.c_str(),
                                static_cast<uint32_t>(MiniDumpNormal))) {
        LogErr("Invalid path [%s] passed to BTLInitializeMiniDumpSupport",
               ec ? relative.c_str() : path.c_str());
        return;
    }
    LogInfo("MiniDump file will be [%s] if needed", path.c_str());
    LogDbg("Minidump hander installed.");
}

void BTLRemoveMinidumpSupport() {
    platform::DisarmCrashPath();
}

void BTLSetMinidumpType(MINIDUMP_TYPE type) {
    platform::SetCrashDumpType(static_cast<uint32_t>(type));
}

void BTLSetSETranslator() {
    platform::EnableFaultTranslation();
}

}  // namespace btl
