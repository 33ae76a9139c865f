#include "TradeCaptureLoader.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusModelBuilder.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/TradeCaptureProps.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace nvlhand::impl {

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t c_sinkStatusMetadata = 95;

bool IsInside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
        if (part->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *part) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> CTradeCaptureLoader::ProgramFolders() {
    std::vector<std::string> folders;
    const std::string root = btl::GetInstallRootPath();
    if (!root.empty()) folders.push_back(root + "/bin");
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) folders.push_back(fs::path(std::string(exe, static_cast<size_t>(n))).parent_path());
    return folders;
}

std::string CTradeCaptureLoader::ResolveLibrary(const std::string& name,
                                                const std::vector<std::string>& folders) {
    std::vector<fs::path> candidates;
    const fs::path given(name);
    for (const std::string& folder : folders) {
        if (given.is_absolute()) {
            candidates.push_back(given);
        } else {
            candidates.push_back(fs::path(folder) / given);
            // A Windows-style library name ("X.dll") stands for "libX.so".
            if (!given.has_parent_path()) {
                candidates.push_back(fs::path(folder) / ("lib" + given.stem().string() + ".so"));
            }
        }
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        const fs::path real = fs::canonical(candidate, error);
        if (error || !fs::is_regular_file(real, error)) continue;
        for (const std::string& folder : folders) {
            const fs::path realFolder = fs::canonical(folder, error);
            if (!error && IsInside(real, realFolder)) return real.string();
        }
    }
    return {};
}

void CTradeCaptureLoader::Unload() {
    if (m_sink != nullptr) {
        m_sink->Release();
        m_sink = nullptr;
    }
    if (m_library != nullptr) {
        ::dlclose(m_library);
        m_library = nullptr;
    }
}

nvlstatus::CStatusDataItem& CTradeCaptureLoader::StatusGroup(CHandlerStatusManager& status) {
    nvlstatus::CStatusDataItem* root = status.GetStatusRoot();
    if (m_statusItem == nullptr) {
        nvlstatus::CStatusModelBuilder builder(status);
        m_statusItem = builder.AddStatusDataItem(
            nvlstatus::StatusDef(root->AllocateID(), c_sinkStatusMetadata, 0,
                                 nvlstatus::ItemGroup, nvlstatus::posHandlerSubItem, root),
            true, false);
    } else {
        std::vector<std::uint64_t> members;
        for (auto it = m_statusItem->GetSubItemBegin(); it != m_statusItem->GetSubItemEnd(); ++it) {
            members.push_back(it->first);
        }
        for (std::uint64_t index : members) m_statusItem->RemoveSubItemAndNotify(index);
    }
    return *m_statusItem;
}

void CTradeCaptureLoader::DeleteStatusMembers() {
    if (m_statusItem == nullptr) return;
    std::vector<std::uint64_t> members;
    for (auto it = m_statusItem->GetSubItemBegin(); it != m_statusItem->GetSubItemEnd(); ++it) {
        members.push_back(it->first);
    }
    // No notification: the handler's status listeners are already gone when the loader goes.
    for (std::uint64_t index : members) delete m_statusItem->RemoveSubItem(index);
}

void CTradeCaptureLoader::Fail(CHandlerStatusManager& status, const std::string& text) {
    btl::LogErr("%s", text.c_str());
    if (status.GetStatusRoot() == nullptr) return;
    nvlstatus::CStatusDataItem& group = StatusGroup(status);
    nvlstatus::CStatusModelBuilder builder(status);
    nvlstatus::CStatusDataItem* item = builder.AddStatusDataItem(
        nvlstatus::StatusDef(group.AllocateID(), c_sinkStatusMetadata, 0, nvlstatus::Other,
                             nvlstatus::posHandlerSubItem, &group),
        true, false);
    if (item != nullptr) item->SetData(text);
}

void CTradeCaptureLoader::LoadTradeCaptureSink(const nvlcfg::CHandler& handler,
                                               CHandlerStatusManager& status) {
    Unload();
    if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::TradeCapture) ||
        handler.Properties().GetPropertyString(nvlcfg::CHandler::TradeCapture).empty()) {
        return;
    }
    CTradeCaptureProps props;
    try {
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, &handler,
                                                              nvlcfg::CHandler::TradeCapture);
    } catch (const std::exception& error) {
        Fail(status, std::string("Unable to read the trade capture settings - ") + error.what());
        return;
    }
    const CTradeCaptureProps::Config& config = props.GetConfig();
    m_enabled = config.enabled;
    m_implementation = config.implementation;
    m_parameters = config.sinkConfig;
    m_outputParameters = config.outputConfig;
    if (!m_enabled) return;
    if (m_implementation.empty()) {
        btl::LogWarn(
            "Ignoring 'empty' implementation of trade capture sink - please check configuration");
        return;
    }
    const std::string file = ResolveLibrary(m_implementation, ProgramFolders());
    if (file.empty()) {
        Fail(status, "Failed to load TradeCaptureSink [" + m_implementation +
                         "]. LoadLibrary failed [Error:2]: no such library in the installation's "
                         "program folders");
        return;
    }
    m_library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        const char* why = ::dlerror();
        Fail(status, "Failed to load TradeCaptureSink [" + m_implementation +
                         "]. LoadLibrary failed [Error:0]: " + (why != nullptr ? why : ""));
        return;
    }
    ::dlerror();
    auto entry = reinterpret_cast<GetTCSinkFn>(::dlsym(m_library, "GetTCSink"));
    if (entry == nullptr) {
        const char* why = ::dlerror();
        ::dlclose(m_library);
        m_library = nullptr;
        Fail(status, "Failed to load TradeCaptureSink [" + m_implementation +
                         "]. GetProcAddress failed [Error:0]: " + (why != nullptr ? why : ""));
        return;
    }
    m_sink = entry();
    if (m_sink == nullptr) {
        ::dlclose(m_library);
        m_library = nullptr;
        Fail(status, "Failed to load TradeCaptureSink [" + m_implementation +
                         "]. GetTCSink returned no sink");
        return;
    }
    m_sink->Initialize(qz::QZString(""), qz::QZString(m_parameters.c_str()));
    if (status.GetStatusRoot() != nullptr) m_sink->InitializeStatus(status, StatusGroup(status));
    btl::LogInfo("Loaded TradeCaptureSink [%s] from [%s]", m_implementation.c_str(),
                 file.c_str());
}

}  // namespace nvlhand::impl
