// The folders of the installation: read once from the registry, resolved against the
// program's folder when relative, and cached in the parameter table.

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "ParameterTable.h"
#include "PlexaroConst/NvlConst.h"
#include "RegistryAccess.h"

namespace nvlconst {

namespace {

std::string WithTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string FolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The program's folder; "./" when it cannot be read.
std::string ProgramFolder() {
    const std::string folder = btl::GetProgramFolderPath();
    return folder.empty() ? "./" : folder;
}

// The folder that a relative value resolves against: the override module's, else the caller's
// module's, else the program's. A module that is not loaded counts as the program.
std::string BaseFolder(const std::string& overrideModule, const char* callerModule) {
    std::string module;
    if (!overrideModule.empty()) {
        module = btl::GetLoadedModulePath(overrideModule);
    } else if (callerModule != nullptr && *callerModule != '\0') {
        module = btl::GetLoadedModulePath(callerModule);
    }
    if (!module.empty()) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(module, ec);
        if (!ec) return FolderOf(full.string());
    }
    return ProgramFolder();
}

std::string Resolve(const std::string& keyPath, const std::string& valueName,
                    const std::string& defaultValue, const std::string& overrideModule,
                    const char* callerModule) {
    std::string value = defaultValue;
    detail::ReadMachineString(keyPath, valueName, value);
    std::replace(value.begin(), value.end(), '\\', '/');
    value = WithTrailingSlash(value);
    std::string path = value;
    if (value.empty() || value.front() != '/')
        path = BaseFolder(overrideModule, callerModule) + value;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::string normal = (ec ? std::filesystem::path(path) : full).lexically_normal();
    return WithTrailingSlash(normal);
}

const std::string& CachedFolder(CParameterTable::EFolder folder, const std::string& keyPath,
                                const std::string& valueName, const std::string& defaultValue,
                                const char* callerModule = nullptr) {
    CParameterTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::string& entry = t.folders[folder];
    if (entry.empty()) {
        entry = Resolve(keyPath, valueName, defaultValue, t.testingPathOverride, callerModule);
    }
    return entry;
}

}  // namespace

void SetHandlerTestingPathOverride(const std::string& moduleName) {
    CParameterTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.testingPathOverride = moduleName;
}

const std::string& GetFileLocationLogs(const char* moduleName) {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eLogs, t.fileLocationKey, t.logsValue, t.logsDefault,
                        moduleName);
}

const std::string& GetFileLocationAudits() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eAudits, t.fileLocationKey, t.auditsValue,
                        t.auditsDefault);
}

const std::string& GetFileLocationCache() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eCache, t.fileLocationKey, t.cacheValue, t.cacheDefault);
}

const std::string& GetFileLocationConfig() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eConfig, t.configServerKey, t.csFolderValue,
                        t.csFolderDefault);
}

const std::string& GetFileLocationMarketDataSupport() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eMarketData, t.fileLocationKey, t.marketDataValue,
                        t.marketDataDefault);
}

const std::string& GetFileLocationStats() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eStats, t.fileLocationKey, t.statsValue, t.statsDefault);
}

const std::string& GetFileLocationHandlers() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eHandlers, t.fileLocationKey, t.handlersValue,
                        t.handlersDefault);
}

const std::string& GetFileLocationHvtMigrator() {
    const CParameterTable& t = Table();
    return CachedFolder(CParameterTable::eHvtMigrator, t.fileLocationKey, t.hvtMigratorValue,
                        t.hvtMigratorDefault);
}

std::string GetFileLocationHandlersSpecific(const std::string& tail) {
    std::string relative = tail;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path path(relative);
    const bool escapes = path.is_absolute() || std::any_of(path.begin(), path.end(),
                                                           [](const std::filesystem::path& part) {
                                                               return part == "..";
                                                           });
    const std::string& folder = GetFileLocationHandlers();
    if (escapes) {
        btl::LogErr("Handler path \"%s\" leads outside the handlers folder %s", tail.c_str(),
                    folder.c_str());
        return {};
    }
    return folder + relative;
}

}  // namespace nvlconst
