#include "HcdKit/HcdManager.h"

#include <Brantel/BTLLogging.h>

#include <dlfcn.h>

#include <exception>
#include <vector>

#include "HcdClassIndex.h"
#include "PluginFiles.h"

CHcdManager::Storage CHcdManager::s_spInst;

// ---- CHcdInstance ----

CHcdInstance::CHcdInstance(CHcdManager* manager, void* module)
    : m_manager(manager), m_module(module) {}

CHcdInstance::CHcdInstance(const CHcdInstance& other)
    : m_records(other.m_records),
      m_manager(other.m_manager),
      m_createMode(other.m_createMode),
      m_module(other.m_module),
      m_fileName(other.m_fileName),
      m_copy(true) {}

CHcdInstance::~CHcdInstance() {
    // A copy is registered nowhere and does not own the module.
    if (m_module == nullptr || m_copy) return;
    SetCleanupMode();
    if (auto proc = reinterpret_cast<HCDPROC>(dlsym(m_module, "HCDProc"))) {
        try {
            proc(this);
        } catch (const std::exception& e) {
            btl::LogErr("Exception thrown by HCD file [%s] while unloading: %s", m_fileName.c_str(),
                        e.what());
        } catch (...) {
            btl::LogErr("Exception thrown by HCD file [%s] while unloading", m_fileName.c_str());
        }
    }
    // Records the plug-in left attached must not outlive its code in the manager's index.
    for (CHcdWrapper* record : std::vector<CHcdWrapper*>(m_records.begin(), m_records.end()))
        m_manager->DetachHcdWrapper(record);
    m_records.clear();
    dlclose(m_module);
}

bool CHcdInstance::AttachHcdWrapper(CHcdWrapper* wrapper) {
    m_records.push_back(wrapper);
    return m_manager->AttachHcdWrapper(wrapper);
}

bool CHcdInstance::DetachHcdWrapper(CHcdWrapper* wrapper) {
    m_manager->DetachHcdWrapper(wrapper);
    m_records.remove(wrapper);
    return true;
}

// ---- CHcdManager ----

CHcdManager::CHcdManager() : m_index(std::make_unique<CHcdClassIndex>()) {
    try {
        Initialise();
    } catch (...) {
        // Unload what was loaded while the index still exists, then let the caller see it.
        Cleanup();
        throw;
    }
}

CHcdManager::~CHcdManager() {
    // Unload in load order; each plug-in detaches its records.
    while (!m_modules.empty()) {
        CHcdInstance* first = m_modules.front();
        m_modules.pop_front();
        delete first;
    }
    m_index->Clear();
    m_classes.clear();
}

bool CHcdManager::Cleanup() {
    while (!m_modules.empty()) {
        CHcdInstance* first = m_modules.front();
        m_modules.pop_front();
        delete first;
    }
    m_index->Clear();
    m_classes.clear();
    return true;
}

bool CHcdManager::Initialise() {
    Cleanup();
    const std::string folder = hcdkit::ProgramFolder();
    // Name order, so that which plug-in wins a class never depends on the folder's order.
    for (const std::string& name : hcdkit::ListPluginFiles(folder, "hcd")) LoadPlugin(folder, name);
    return true;
}

void CHcdManager::LoadPlugin(const std::string& folder, const std::string& fileName) {
    if (!hcdkit::IsLoadablePluginFile(folder, fileName, "HCD")) return;
    const std::string path = folder + fileName;
    dlerror();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* text = dlerror();
        btl::LogWarn("Failed to load HCD file [%s]. LoadLibrary failed [Error:%u][%s]",
                     fileName.c_str(), 0u, text ? text : "");
        return;
    }
    dlerror();
    auto proc = reinterpret_cast<HCDPROC>(dlsym(module, "HCDProc"));
    if (proc == nullptr) {
        const char* text = dlerror();
        btl::LogWarn("Failed to load HCD file [%s]. GetProcAddress failed [Error:%u][%s]",
                     fileName.c_str(), 0u, text ? text : "");
        dlclose(module);
        return;
    }
    btl::LogMsg("Loaded HCD file [%s]", fileName.c_str());
    auto instance = std::make_unique<CHcdInstance>(this, module);
    instance->SetFileName(fileName);
    instance->SetCreateMode();
    m_loadingFile = fileName;
    // On an exception the instance unloads itself (and detaches what it attached) before the
    // exception leaves the constructor.
    proc(instance.get());
    m_loadingFile.clear();
    m_modules.push_back(instance.release());
}

bool CHcdManager::AttachHcdWrapper(CHcdWrapper* wrapper) {
    wrapper->InitialiseIdentity();
    const char* name = wrapper->GetIdentity()->GetClassNameA();
    CHcdWrapper* filed = m_index->Find(name);
    if (filed == wrapper) return true;
    if (filed != nullptr) {
        btl::LogWarn("Handler class [%s] of HCD file [%s] is already defined. Definition skipped.",
                     name, m_loadingFile.c_str());
        return true;
    }
    m_index->Insert(name, wrapper);
    m_classes.push_back(wrapper);
    return true;
}

bool CHcdManager::DetachHcdWrapper(CHcdWrapper* wrapper) {
    m_index->Remove(wrapper->GetIdentity()->GetClassNameA(), wrapper);
    m_classes.remove(wrapper);
    return true;
}

CHcdWrapper* CHcdManager::GetHcdWrapper(const std::string& className) const {
    return m_index->Find(className.c_str());
}

const IHcdIdentity* CHcdManager::GetHcdIdentity(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetIdentity() : nullptr;
}

const IHcdPropertyPages* CHcdManager::GetHcdProperyPages(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetPropPage() : nullptr;
}

const IHcdSummary* CHcdManager::GetHcdSummary(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetSummary() : nullptr;
}

const IHcdValidation* CHcdManager::GetHcdValidator(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetValidation() : nullptr;
}

const IHcdConfigChangesAction* CHcdManager::GetHcdConfigChangesAction(
    const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetConfigChangesAction() : nullptr;
}

const IHcdDataPersistence* CHcdManager::GetHcdDataPersistance(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetDataPersistence() : nullptr;
}

const IHcdPathsValidation* CHcdManager::GetHcdPathsValidator(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetPathsValidation() : nullptr;
}

const IHcdOvrel* CHcdManager::GetHcdOvrel(const std::string& className) const {
    const CHcdWrapper* w = GetHcdWrapper(className);
    return w ? w->GetOvrel() : nullptr;
}

bool CHcdManager::GetHandlerClassList(btl::BTLPList<CHcdIdentity, btl::NotPersistent>& list) const {
    list.DeleteAll();
    for (const CHcdWrapper* w : m_classes) list.push_back(new CHcdIdentity(*w->GetIdentity()));
    return true;
}
