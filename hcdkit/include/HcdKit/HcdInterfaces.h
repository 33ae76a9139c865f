#pragma once
// The contract between handler class definitions (plug-ins) and the programs that use them.
// A class is presented by one CHcdWrapper: pointers to the interfaces it implements, not owned,
// valid while its plug-in stays loaded. Interfaces hold no data apart from IHcdIdentity's
// feature mask; every operation runs on the caller's thread.
//
// The kit is GUI-free: property pages and dialog parents are opaque pointers to the tools'
// own types (CPropertyPage, CWnd), never dereferenced here. Definitions without pages answer
// false or 0.
#include <HcdKit/HandlerFeatureMask.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <string>
#include <utility>
#include <vector>

class CPropertyPage;
class CWnd;
class CPrivateProperty;
class IAuditConfigChangeItem;

// One summary line is a (label, value) pair.
using HcdSummaryList = std::list<std::pair<std::string, std::string>>;
using HcdDescriptionLines = std::vector<std::pair<std::string, std::string>>;

// A page type of a handler class: its name and page size.
struct PageTypeInfo {
    const char* name;
    std::int32_t rows;
    std::int32_t columns;
};

// Help topics belong to the tools; the kit passes the numbers through.
enum EHelpTopicIds : std::int32_t { HelpTopicDefault = 4 };

// Implemented by the Configuration Tool over the record set being edited.
class IHcdRecordSetCallbackIf {
public:
    virtual ~IHcdRecordSetCallbackIf() = default;
    virtual void GetFieldNames(std::list<std::string>& names) = 0;
    virtual void GetRecordNames(std::list<std::string>& names) = 0;
    virtual int GetRecordSetMode() = 0;
    virtual void SetRecordSetMode(int value) = 0;
    virtual bool GetHandlerConfigString(std::string& text) = 0;
    virtual bool GetHandlerPrivateConfig(std::string& text) = 0;
    virtual int GetExtraValue1() = 0;
    virtual int GetExtraValue2() = 0;
};

// Implemented by the configuration validator over the record set being checked.
class IHcdRecordSetValidationIf {
public:
    virtual ~IHcdRecordSetValidationIf() = default;
    virtual bool IsDynamicFieldsRecordSet() = 0;
    virtual bool IsDynamicPageRecordSet() = 0;
    virtual bool IsDynamicRecordSet() = 0;
    virtual bool IsStaticPageRecordSet() = 0;
    virtual bool IsStaticRecordSet() = 0;
    virtual bool IsPageBuilderRecordSet() = 0;
    virtual bool IsPageFormattingRecordSet() = 0;
    virtual void GetFieldNames(std::list<std::string>& names) = 0;
    virtual void GetRecordNames(std::list<std::string>& names) = 0;
    virtual int GetPageType() = 0;
    virtual bool GetHandlerConfigString(std::string& text) = 0;
    virtual bool GetHandlerProperties(CPrivateProperty& bag) = 0;
    virtual bool GetRecordSetPageConfigString(std::string& text) = 0;
    virtual bool GetRecordSetProperties(CPrivateProperty& bag) = 0;
    virtual bool GetRecordSetConfigString(std::string& text) = 0;
};

// Who the class is and what it can do.
class IHcdIdentity : public CHandlerFeatureMask {
public:
    IHcdIdentity() : CHandlerFeatureMask(0) {}
    explicit IHcdIdentity(std::int32_t features) : CHandlerFeatureMask(features) {}
    IHcdIdentity(const IHcdIdentity&) = default;
    IHcdIdentity& operator=(const IHcdIdentity&) = default;
    virtual ~IHcdIdentity() = default;
    // The short class name by which configurations name the class.
    virtual const char* GetClassNameA() const = 0;
    virtual const char* GetLongName() const = 0;
    // Called once by the loader before the class is filed.
    virtual void IdentityInitialiser() {}
    // 1 when the feature word has 0x00100000, else 0.
    virtual std::size_t GetNumFtolPorts() const { return HasFeatures(FtolPort) ? 1 : 0; }
};

// A copy of an identity, made once; answers from its copies.
class CHcdIdentity : public IHcdIdentity {
public:
    explicit CHcdIdentity(const IHcdIdentity& identity);
    CHcdIdentity(const CHcdIdentity&) = delete;
    CHcdIdentity& operator=(const CHcdIdentity&) = delete;
    const char* GetClassNameA() const override { return m_className.c_str(); }
    const char* GetLongName() const override { return m_longName.c_str(); }
    std::size_t GetNumFtolPorts() const override { return m_ftolPorts; }

private:
    std::string m_className;
    std::string m_longName;
    std::uint64_t m_ftolPorts;
};

class IHcdPropertyPages {
public:
    virtual ~IHcdPropertyPages() = default;
    virtual bool GetTmplConfigPropPage(CPropertyPage*& page, std::int32_t pageType,
                                       const CPrivateProperty& recordSetBag, bool dynamic,
                                       bool dynamicFields, IHcdRecordSetCallbackIf* callback) = 0;
    virtual void EndTmplConfigPropPage(bool ok, CPropertyPage* page, std::int32_t pageType,
                                       CPrivateProperty& recordSetBag, bool dynamic,
                                       bool dynamicFields) = 0;
    virtual bool GetHandConfigPropPage(CPropertyPage*& page,
                                       const CPrivateProperty& handlerBag) = 0;
    virtual void EndHandConfigPropPage(bool ok, CPropertyPage* page,
                                       CPrivateProperty& handlerBag) = 0;
    virtual void DoFieldChooserDialog(CWnd* parent, bool dynamic,
                                      const CPrivateProperty& handlerBag,
                                      const CPrivateProperty& recordSetBag, std::string& fieldName,
                                      int& choice, bool pageBased,
                                      IHcdRecordSetCallbackIf* callback) = 0;
};

class IHcdGeneric {
public:
    virtual ~IHcdGeneric() = default;
    // Points `table` at the class's page types and returns their number.
    virtual std::int32_t GetPageTypeInfo(PageTypeInfo*& table) const = 0;
    virtual EHelpTopicIds GetHelpID() const = 0;
};

class IHcdSummary {
public:
    virtual ~IHcdSummary() = default;
    virtual bool GetHandConfigSummary(const CPrivateProperty& handlerBag,
                                      HcdSummaryList& lines) const = 0;
    virtual bool GetRecordSetConfigSummary(const CPrivateProperty& recordSetBag,
                                           HcdSummaryList& lines, std::int32_t pageType,
                                           bool dynamic, bool dynamicFields) const = 0;
};

class IHcdValidation {
public:
    virtual ~IHcdValidation() = default;
    virtual bool IsFieldValid(const std::string& fieldName, bool pageBased, bool dynamic,
                              std::string& error, const CPrivateProperty& recordSetBag,
                              const std::string& previousName,
                              IHcdRecordSetCallbackIf* callback) const = 0;
    virtual bool IsRecordValid(const std::string& recordName, bool pageBased, bool dynamic,
                               std::string& error) const = 0;
    // -1: no limit.
    virtual int GetMaxFields(bool pageBased, bool dynamic) const = 0;
    virtual void StartHandlerRecordSetGrouping(const std::string& handlerName) = 0;
    virtual bool IsRecordSetGroupingCorrect(const std::string& recordSetName,
                                            IHcdRecordSetValidationIf* recordSet) = 0;
};

// How a configuration change affects a running handler of the class.
class IHcdConfigChangesAction {
public:
    enum EConfigChangeAction : std::int32_t {
        RestartRequired = 0,
        ApplyDynamically = 1,
        DropAndAddItem = 2,
        DropAndAddRecordSet = 3,
    };
    virtual ~IHcdConfigChangesAction() = default;
    virtual EConfigChangeAction CheckHandlerPropertyChange(const std::string& oldConfig,
                                                           const std::string& newConfig) const = 0;
    virtual EConfigChangeAction CheckRecordSetPropertyChange(const std::string& oldConfig,
                                                             const std::string& newConfig,
                                                             int pageType, bool dynamic,
                                                             bool dynamicFields) const = 0;
    virtual EConfigChangeAction CheckRecordChange(const std::string& recordSetName,
                                                  const std::string& recordName,
                                                  bool add) const = 0;
    virtual EConfigChangeAction CheckRecordSetChange(const std::string& recordSetName,
                                                     const std::string& recordSetConfig,
                                                     int pageType, bool dynamic, bool dynamicFields,
                                                     bool add) const = 0;
    virtual EConfigChangeAction CheckFieldChange(const std::string& recordSetName,
                                                 const std::string& fieldName, bool add) const = 0;
    virtual EConfigChangeAction CheckSourceChange(const std::string& recordSetName,
                                                  const std::string& sourceName,
                                                  bool add) const = 0;
    virtual EConfigChangeAction CheckHandlerPageFormatChange(const std::string&,
                                                             const std::string&) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckHandlerComponentFailoverChange(const std::string&,
                                                                    const std::string&) const {
        return RestartRequired;
    }
    virtual EConfigChangeAction CheckHandlerFullTickChange(const std::string&,
                                                           const std::string&) const {
        return RestartRequired;
    }
    virtual EConfigChangeAction CheckRecordSetPageFormatChange(const std::string&,
                                                               const std::string&) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckRecordSetPageStripChange(const std::string&,
                                                              const std::string&) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckRecordSetMaxDynRecChange(std::int32_t, std::int32_t) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckFieldLengthChange(const std::string&, const std::string&,
                                                       std::int32_t, std::int32_t) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckFieldCalculatedChange(const std::string&, const std::string&,
                                                           std::int32_t) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckFieldContributedChange(const std::string&, const std::string&,
                                                            bool) const {
        return ApplyDynamically;
    }
    virtual EConfigChangeAction CheckPageRecordChanged(const std::string&, const std::string&,
                                                       bool) const {
        return ApplyDynamically;
    }
    virtual bool SupportsUnlimitedDynRecs() const { return true; }
};

class IHcdAuditing {
public:
    virtual ~IHcdAuditing() = default;
    virtual bool GenerateHandlerConfigChanges(const CPrivateProperty& oldBag,
                                              const CPrivateProperty& newBag,
                                              IAuditConfigChangeItem* item) const = 0;
    virtual bool GetRecordSetConfigSummary(const CPrivateProperty& oldBag,
                                           const CPrivateProperty& newBag, std::int32_t pageType,
                                           bool dynamic, bool dynamicFields,
                                           IAuditConfigChangeItem* item) const = 0;
};

class IHcdDataPersistence {
public:
    // "Persisted data format version is unrecognised", with ": " and a detail when given.
    class CFormatException : public std::exception {
    public:
        CFormatException();
        explicit CFormatException(const std::string& detail);
        const char* what() const noexcept override { return m_text.c_str(); }

    private:
        std::string m_text;
    };
    virtual ~IHcdDataPersistence() = default;
    // Each describes a block of persisted data; version 0 adds nothing and returns 0, any other
    // version throws CFormatException.
    virtual std::size_t GetRecordPersistDataDescription(HcdDescriptionLines& lines,
                                                        unsigned short formatVersion, bool flag,
                                                        const unsigned char* data,
                                                        std::size_t size) const;
    virtual std::size_t GetFieldDefPersistDataDescription(HcdDescriptionLines& lines,
                                                          unsigned short formatVersion, bool flag,
                                                          const unsigned char* data,
                                                          std::size_t size) const;
    virtual std::size_t GetFieldPersistDataDescription(HcdDescriptionLines& lines,
                                                       unsigned short formatVersion, bool flag,
                                                       const unsigned char* data,
                                                       std::size_t size) const;
};

class IHcdPathsValidation {
public:
    virtual ~IHcdPathsValidation() = default;
    virtual void GetHandlerConfigurationPaths(const CPrivateProperty& handlerBag,
                                              std::vector<std::string>& paths) const = 0;
    virtual void GetRecordSetConfigurationPaths(const CPrivateProperty& recordSetBag,
                                                std::vector<std::string>& paths) const = 0;
};

class IHcdUpgrading {
public:
    virtual ~IHcdUpgrading() = default;
    virtual bool UpgradeHandlerConfigFormat(const CPrivateProperty& stored,
                                            CPrivateProperty& upgraded) = 0;
    virtual bool UpgradeRecordSetConfigFormat(std::int32_t pageType, int dynamic, int dynamicFields,
                                              const CPrivateProperty& stored,
                                              CPrivateProperty& upgraded) = 0;
};

// The reduced handler page of the Ovrel edition.
class IHcdOvrel {
public:
    virtual ~IHcdOvrel() = default;
    virtual bool GetOvrelConfigPropPage(CPropertyPage*& page,
                                        const CPrivateProperty& handlerBag) = 0;
    virtual void EndOvrelConfigPropPage(bool ok, CPropertyPage*& page,
                                        CPrivateProperty& handlerBag) = 0;
    virtual bool GetOvrelConfigSummary(const CPrivateProperty& handlerBag,
                                       HcdSummaryList& lines) const = 0;
};

// The record of one handler class: pointers to its interfaces, null where it offers none.
class CHcdWrapper {
public:
    CHcdWrapper(IHcdIdentity* identity, IHcdPropertyPages* propertyPages, IHcdGeneric* generic,
                IHcdSummary* summary, IHcdValidation* validation,
                IHcdConfigChangesAction* changesAction, IHcdAuditing* auditing,
                IHcdDataPersistence* dataPersistence, IHcdPathsValidation* pathsValidation,
                IHcdUpgrading* upgrading)
        : m_identity(identity),
          m_propertyPages(propertyPages),
          m_generic(generic),
          m_validation(validation),
          m_changesAction(changesAction),
          m_summary(summary),
          m_auditing(auditing),
          m_dataPersistence(dataPersistence),
          m_pathsValidation(pathsValidation),
          m_upgrading(upgrading) {}
    CHcdWrapper(const CHcdWrapper&) = default;
    CHcdWrapper& operator=(const CHcdWrapper&) = default;
    virtual ~CHcdWrapper() = default;
    virtual IHcdOvrel* GetOvrel() const { return nullptr; }

    void InitialiseIdentity() { m_identity->IdentityInitialiser(); }
    IHcdIdentity* GetIdentity() const { return m_identity; }
    IHcdPropertyPages* GetPropPage() const { return m_propertyPages; }
    IHcdGeneric* GetGeneric() const { return m_generic; }
    IHcdSummary* GetSummary() const { return m_summary; }
    IHcdValidation* GetValidation() const { return m_validation; }
    IHcdConfigChangesAction* GetConfigChangesAction() const { return m_changesAction; }
    IHcdAuditing* GetAuditing() const { return m_auditing; }
    IHcdDataPersistence* GetDataPersistence() const { return m_dataPersistence; }
    IHcdPathsValidation* GetPathsValidation() const { return m_pathsValidation; }
    IHcdUpgrading* GetUpgrading() const { return m_upgrading; }
    bool HasPropertyPageIf() const { return m_propertyPages != nullptr; }
    bool HasGenericIf() const { return m_generic != nullptr; }

private:
    IHcdIdentity* m_identity;
    IHcdPropertyPages* m_propertyPages;
    IHcdGeneric* m_generic;
    IHcdValidation* m_validation;
    IHcdConfigChangesAction* m_changesAction;
    IHcdSummary* m_summary;
    IHcdAuditing* m_auditing;
    IHcdDataPersistence* m_dataPersistence;
    IHcdPathsValidation* m_pathsValidation;
    IHcdUpgrading* m_upgrading;
};
