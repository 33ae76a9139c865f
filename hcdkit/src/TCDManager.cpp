#include "HcdKit/TCDManager.h"

#include <Brantel/BTLLogging.h>

#include <dlfcn.h>

#include <cstring>

#include "PluginFiles.h"

CTCDManager::CTCDManager() {
    m_classes.max_load_factor(4.0f);
    m_classes.rehash(8);
}

CTCDManager::~CTCDManager() {
    for (auto& entry : m_classes) entry.second->definition->Release();
    m_classes.clear();
}

void CTCDManager::Initialize() {
    const std::string folder = hcdkit::ProgramFolder();
    for (const std::string& name : hcdkit::ListPluginFiles(folder, "tcd")) LoadPlugin(folder, name);
}

void CTCDManager::LoadPlugin(const std::string& folder, const std::string& fileName) {
    if (!hcdkit::IsLoadablePluginFile(folder, fileName, "TCD")) return;
    dlerror();
    // Never closed: sinks and dialogs of these classes may be in use until the process ends.
    void* module = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* text = dlerror();
        btl::LogWarn("Failed to load TCD file [%s]. LoadLibrary failed [Error:%u][%s]",
                     fileName.c_str(), 0u, text ? text : "");
        return;
    }
    dlerror();
    auto proc = reinterpret_cast<TCDPROC>(dlsym(module, "TCDProc"));
    if (proc == nullptr) {
        const char* text = dlerror();
        btl::LogWarn("Failed to load TCD file [%s]. GetProcAddress failed [Error:%u][%s]",
                     fileName.c_str(), 0u, text ? text : "");
        return;
    }
    const int count = proc(-1, nullptr);
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<TCD>();
        void* out = nullptr;
        proc(i, &out);
        record->definition = static_cast<ITCD*>(out);
        if (record->definition == nullptr) {
            btl::LogWarn("TCD file [%s] gave no definition for class %d.", fileName.c_str(), i);
            continue;
        }
        record->name = record->definition->GetClassName();
        qz::QZString key = record->name;
        m_classes.emplace(key, std::move(record));
    }
}

CTCDManager::TCD* CTCDManager::getTCD(const char* name) {
    auto it = m_classes.find(qz::QZString(name ? name : ""));
    if (it != m_classes.end()) return it->second.get();
    btl::LogErr(
        "This configuration references a trade capture mechanism [%s] that Nuvolar does not "
        "recognize. The trade capture type specified is either no longer supported or the TCD "
        "file (Trade capture Class Definition) could not be loaded. Please see event log.",
        name ? name : "");
    return nullptr;
}

void CTCDManager::GetTradeCaptureClassNames(std::list<std::string>& names) {
    for (const auto& entry : m_classes)
        names.emplace_back(entry.first.data(), entry.first.length());
}

void CTCDManager::GetLongNameForClass(const char* name, qz::QZString& out) {
    auto it = m_classes.find(qz::QZString(name ? name : ""));
    out = it == m_classes.end() ? "ILLEGAL CLASS NAME" : it->second->definition->GetLongName();
}

void CTCDManager::GetLongNameForClass(const char* name, std::string& out) {
    qz::QZString text;
    GetLongNameForClass(name, text);
    out = text.data();
}

std::int32_t CTCDManager::GetTradeCaptureType(const char* name) {
    TCD* tcd = getTCD(name);
    return tcd ? tcd->definition->GetTradeCaptureType() : 0;
}

void CTCDManager::GetImplementation(const char* name, qz::QZString& out) {
    TCD* tcd = getTCD(name);
    out = tcd ? tcd->definition->GetImplementation() : "";
}

void CTCDManager::GetImplementation(const char* name, std::string& out) {
    qz::QZString text;
    GetImplementation(name, text);
    out = text.data();
}

void CTCDManager::GetOutputClassName(const char* name, qz::QZString& out) {
    TCD* tcd = getTCD(name);
    const char* text = tcd ? tcd->definition->GetOutputClassName() : nullptr;
    out = text ? text : "";
}

void CTCDManager::GetOutputClassName(const char* name, std::string& out) {
    qz::QZString text;
    GetOutputClassName(name, text);
    out = text.data();
}

int CTCDManager::Configure(const char* name, CWnd* parent, qz::QZString& config) {
    TCD* tcd = getTCD(name);
    return tcd ? tcd->definition->Configure(parent, config) : 0;
}

int CTCDManager::Configure(const char* name, CWnd* parent, std::string& config) {
    TCD* tcd = getTCD(name);
    if (tcd == nullptr) return 0;
    qz::QZString text(config.data(), config.size());
    const int result = tcd->definition->Configure(parent, text);
    config = text.data();
    return result;
}

void CTCDManager::GetSummary(const char* name, HcdSummaryList& lines, const std::string& config) {
    if (TCD* tcd = getTCD(name)) tcd->definition->GetSummary(lines, config);
}

void CTCDManager::GetPaths(const char* name, const std::string& config,
                           std::vector<std::string>& paths) {
    if (name == nullptr) return;
    if (TCD* tcd = getTCD(name)) tcd->definition->GetPaths(config, paths);
}

const char* CTCDManager::FindClassFromImpl(const qz::QZString& implementation) {
    for (const auto& entry : m_classes) {
        const char* impl = entry.second->definition->GetImplementation();
        if (impl != nullptr && std::strlen(impl) == implementation.length() &&
            std::memcmp(impl, implementation.data(), implementation.length()) == 0)
            return entry.first.data();
    }
    return nullptr;
}
