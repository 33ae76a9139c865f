#pragma once
// CHcdManager: the process's handler class definitions. On first use (Instance) it loads every
// plug-in file ending in ".hcd" beside the running program, in name order, and lets each one
// register its classes through its CHcdInstance; then it answers per class name (exact,
// case-sensitive) with the class record or one of its interfaces, null for an unknown class.
// DestroyInstance unloads the plug-ins, calling each one's HCDProc in cleanup mode first;
// every pointer handed out becomes invalid then.
//
// Files that are not regular files, that users other than their owner may write, that cannot
// be loaded or that lack HCDProc are skipped with a warning. A class name already registered
// by an earlier plug-in is kept, and the later definition skipped with a warning, so the
// result never depends on the order of the folder. An exception out of a plug-in's HCDProc
// while loading leaves Instance: the manager is released and stays unset.
//
// One thread creates, uses and destroys the manager; it takes no locks. Lookups do not
// allocate.
#include <HcdKit/HcdInterfaces.h>

#include <Brantel/BTLContainers.h>
#include <Brantel/BTLSingleton.h>

#include <list>
#include <memory>
#include <string>

class CHcdManager;
class CHcdClassIndex;

// The handle a plug-in receives in HCDProc: it attaches its class records while it is being
// loaded (CheckCreateMode true) and detaches them while it is being unloaded.
class CHcdInstance {
public:
    // `module` is the dlopen handle, owned by the instance (null: none).
    CHcdInstance(CHcdManager* manager, void* module);
    CHcdInstance(const CHcdInstance& other);
    CHcdInstance& operator=(const CHcdInstance&) = delete;
    // With a module: calls HCDProc in cleanup mode (an exception from it is logged), then
    // closes the module.
    virtual ~CHcdInstance();
    bool AttachHcdWrapper(CHcdWrapper* wrapper);
    bool DetachHcdWrapper(CHcdWrapper* wrapper);
    bool CheckCreateMode() const { return m_createMode; }
    void SetCreateMode() { m_createMode = true; }
    void SetCleanupMode() { m_createMode = false; }
    // The plug-in's file name, for log lines.
    void SetFileName(const std::string& name) { m_fileName = name; }
    const std::string& GetFileName() const { return m_fileName; }

private:
    std::list<CHcdWrapper*> m_records;
    CHcdManager* m_manager;
    bool m_createMode = true;
    void* m_module;
    std::string m_fileName;
    bool m_copy = false;
};

// The plug-in entry point, exported as extern "C" HCDProc.
using HCDPROC = void (*)(CHcdInstance* instance);

class CHcdManager : public btl::BTLSingletonClientStorage<CHcdManager> {
public:
    static Storage s_spInst;
    ~CHcdManager() override;

    CHcdWrapper* GetHcdWrapper(const std::string& className) const;
    const IHcdIdentity* GetHcdIdentity(const std::string& className) const;
    const IHcdPropertyPages* GetHcdProperyPages(const std::string& className) const;
    const IHcdSummary* GetHcdSummary(const std::string& className) const;
    const IHcdValidation* GetHcdValidator(const std::string& className) const;
    const IHcdConfigChangesAction* GetHcdConfigChangesAction(const std::string& className) const;
    const IHcdDataPersistence* GetHcdDataPersistance(const std::string& className) const;
    const IHcdPathsValidation* GetHcdPathsValidator(const std::string& className) const;
    const IHcdOvrel* GetHcdOvrel(const std::string& className) const;

    // Empties `list` (deleting its elements), then appends a copy of each class's identity in
    // attachment order. The caller owns the copies. Always true.
    bool GetHandlerClassList(btl::BTLPList<CHcdIdentity, btl::NotPersistent>& list) const;

protected:
    friend class CHcdInstance;
    // Files the record under its class name. A name that another record holds already keeps
    // that record (warning); attaching the same record again changes nothing. Always true.
    bool AttachHcdWrapper(CHcdWrapper* wrapper);
    // Removes the record from the index (only where it is the record filed) and the class
    // list. Always true.
    bool DetachHcdWrapper(CHcdWrapper* wrapper);

private:
    friend class btl::BTLSingletonClientStorage<CHcdManager>;
    CHcdManager();
    bool Initialise();
    bool Cleanup();
    void LoadPlugin(const std::string& folder, const std::string& fileName);

    btl::BTLPList<CHcdInstance, btl::NotPersistent> m_modules;
    std::unique_ptr<CHcdClassIndex> m_index;
    std::list<CHcdWrapper*> m_classes;
    std::string m_loadingFile;
};
