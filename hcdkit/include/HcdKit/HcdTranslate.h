#pragma once
// Older-style handler class definitions (IHcdOld) keep a handler's or record set's class
// settings as one opaque text, stored in the item's private property bag with the system
// checksum appended: "BinaryConfig" for a handler, "RecsetBinaryConfig" and "PageBinaryConfig"
// for a record set. Newer old-style definitions also understand the bag form
// (IsSupportNvl4CfgIf). CHcdTranslate presents such a definition through the current
// interfaces; a malformed stored text (btl::BTLBufferUnderrunException from the definition)
// never escapes from summaries, the handler page or upgrades.
//
// The translate does not own the old definition; its destructor calls the definition's
// Release. It owns the record-set information adapter of the last record-set page. One thread.
#include <HcdKit/HcdInterfaces.h>

#include <Strandel/QZString.h>

#include <list>
#include <string>
#include <vector>

// The record-set information an old definition may ask for while its page is shown.
class IExtraRecordSetInfo {
public:
    virtual void GetFieldNames(std::list<qz::QZString>& names) = 0;
    virtual void GetRecordNames(std::list<qz::QZString>& names) = 0;
    virtual void GetHandlerConfigString(qz::QZString& text) = 0;
    virtual bool GetHandlerPrivateConfig(std::string& text) = 0;
    virtual int GetExtraValue1() = 0;
    virtual int GetExtraValue2() = 0;
    virtual void SetMode1(bool on) = 0;
    virtual bool IsMode1() = 0;
    virtual void SetMode2(bool on) = 0;
    virtual bool IsMode2() = 0;
    virtual void SetMode3(bool on) = 0;
    virtual bool IsMode3() = 0;
    virtual ~IExtraRecordSetInfo() = default;
};

// An older-style definition. Text parameters are the class's own configuration texts without
// checksum. Int flags of record-set operations are the dynamic-record and dynamic-field flags;
// of field and record validation the page-based and dynamic flags.
class IHcdOld {
public:
    IHcdOld() = default;
    IHcdOld(const IHcdOld&) = default;
    IHcdOld& operator=(const IHcdOld&) = default;
    void SetIdentity(IHcdIdentity* identity) { m_identity = identity; }

    virtual const char* GetClassName() = 0;
    virtual const char* GetLongName() = 0;
    virtual std::int32_t GetFeatures() = 0;
    virtual std::size_t GetNumFtolPorts() const {
        return m_identity ? m_identity->IHcdIdentity::GetNumFtolPorts() : 0;
    }
    virtual bool IsSupportNvl4CfgIf() { return false; }
    virtual std::int32_t GetHandConfigSummary(qz::QZString& config, qz::QZString& summary) {
        return 0;
    }
    virtual int GetTmplConfigSummary(qz::QZString& summary, std::int32_t pageType,
                                     qz::QZString config, qz::QZString pageConfig, int dynamic,
                                     int dynamicFields) {
        return 0;
    }
    virtual std::int32_t GetHandPropertySummary(const CPrivateProperty& bag,
                                                qz::QZString& summary) {
        return 0;
    }
    virtual int GetTmplPropertySummary(qz::QZString& summary, std::int32_t pageType,
                                       const CPrivateProperty& bag, int dynamic,
                                       int dynamicFields) {
        return 0;
    }
    virtual int GetTmplConfigPropPage(CPropertyPage*& page, std::int32_t pageType,
                                      qz::QZString& pageConfig, qz::QZString& config, int dynamic,
                                      int dynamicFields, IExtraRecordSetInfo* extra) {
        return 0;
    }
    virtual void EndTmplConfigPropPage(int ok, CPropertyPage* page, std::int32_t pageType,
                                       qz::QZString& pageConfig, qz::QZString& config, int dynamic,
                                       int dynamicFields) {}
    virtual int GetTmplPropertyPropPage(CPropertyPage*& page, std::int32_t pageType,
                                        const CPrivateProperty& bag, int dynamic, int dynamicFields,
                                        IExtraRecordSetInfo* extra) {
        return 0;
    }
    virtual void EndTmplPropertyPropPage(int ok, CPropertyPage* page, std::int32_t pageType,
                                         CPrivateProperty& bag, int dynamic, int dynamicFields) {}
    virtual int GetHandConfigPropPage(CPropertyPage*& page, const qz::QZString& config) {
        return 0;
    }
    virtual void EndHandConfigPropPage(int ok, CPropertyPage* page, qz::QZString& config) {}
    virtual int GetHandPropertyPropPage(CPropertyPage*& page, const CPrivateProperty& bag) {
        return 0;
    }
    virtual void EndHandPropertyPropPage(int ok, CPropertyPage* page, CPrivateProperty& bag) {}
    virtual int GetFieldLength(const qz::QZString& fieldName, int& length) { return 0; }
    virtual int IsFieldValid(const qz::QZString& fieldName, int pageBased, int dynamic,
                             qz::QZString& error, const CPrivateProperty& bag,
                             const qz::QZString& previousName, IExtraRecordSetInfo* extra) {
        return 1;
    }
    virtual int IsFieldValid(const qz::QZString& fieldName, int pageBased, int dynamic,
                             qz::QZString& error, qz::QZString config,
                             const qz::QZString& previousName, IExtraRecordSetInfo* extra) {
        return 1;
    }
    virtual void GetHanlderConfigurationPaths(const qz::QZString& config,
                                              std::vector<std::string>& paths) const {
        paths.clear();
    }
    virtual void GetHandlerConfigurationPaths(const CPrivateProperty& bag,
                                              std::vector<std::string>& paths) const {
        paths.clear();
    }
    virtual void GetRecordSetConfigurationPaths(const CPrivateProperty& bag,
                                                std::vector<std::string>& paths) const {
        paths.clear();
    }
    virtual void GetRecordSetConfigurationPaths(const qz::QZString& config,
                                                std::vector<std::string>& paths) const {
        paths.clear();
    }
    virtual void StartHandlerRecordSetGrouping(const qz::QZString& handlerName) {}
    virtual bool IsRecordSetGroupingCorrect(const qz::QZString& recordSetName,
                                            IHcdRecordSetValidationIf* recordSet) {
        return true;
    }
    virtual bool UpgradeHandConfigPropToPropertyProp(const qz::QZString& config,
                                                     CPrivateProperty& bag) {
        return false;
    }
    virtual bool UpgradeTmplConfigPropToPropertyProp(std::int32_t pageType, int dynamic,
                                                     int dynamicFields,
                                                     const qz::QZString& pageConfig,
                                                     const qz::QZString& config,
                                                     CPrivateProperty& bag) {
        return false;
    }
    virtual int IsRecordValid(const qz::QZString& recordName, int pageBased, int dynamic,
                              qz::QZString& error) {
        return 1;
    }
    virtual int GetMaxFields(bool pageBased, bool dynamic) { return -1; }
    virtual std::int32_t GetPageTypeInfo(PageTypeInfo*& table) = 0;
    // The records a page type lays out; the kit never calls it.
    virtual void GetPageTypeRecords(int pageTypeIndex, std::list<std::string>& records) = 0;
    virtual void DoFieldChooserDialog(CWnd* parent, bool dynamic, qz::QZString handlerConfig,
                                      qz::QZString recordSetConfig, qz::QZString& fieldName,
                                      int& choice, bool pageBased, IExtraRecordSetInfo* extra) = 0;
    virtual void DoFieldChooserDialogEx(CWnd* parent, bool dynamic,
                                        const CPrivateProperty& handlerBag,
                                        const CPrivateProperty& recordSetBag,
                                        qz::QZString handlerConfig, qz::QZString recordSetConfig,
                                        qz::QZString& fieldName, int& choice, bool pageBased,
                                        IExtraRecordSetInfo* extra) {}
    virtual EHelpTopicIds GetHelpID() { return HelpTopicDefault; }
    // The translate over this definition is being destroyed.
    virtual void Release() = 0;

protected:
    ~IHcdOld() = default;
    IHcdIdentity* m_identity = nullptr;
};

// The Ovrel edition's page and summary over an old-style text.
class IHcdClassicOvrel : public IHcdOvrel {
public:
    bool GetOvrelConfigPropPage(CPropertyPage*& page, const CPrivateProperty& handlerBag) override;
    void EndOvrelConfigPropPage(bool ok, CPropertyPage*& page,
                                CPrivateProperty& handlerBag) override;
    bool GetOvrelConfigSummary(const CPrivateProperty& handlerBag,
                               HcdSummaryList& lines) const override;
    virtual int GetOvrelStringPropPage(CPropertyPage*& page, const qz::QZString& config) = 0;
    virtual void EndOvrelStringPropPage(bool ok, CPropertyPage*& page, qz::QZString& config) = 0;
    virtual void GetOvrelStringSummary(const qz::QZString& config, qz::QZString& summary) const = 0;
};

class CHcdTranslate : public IHcdPropertyPages,
                      public IHcdIdentity,
                      public IHcdSummary,
                      public IHcdGeneric,
                      public IHcdValidation,
                      public IHcdAuditing,
                      public IHcdPathsValidation,
                      public IHcdUpgrading {
public:
    // Gives the old definition this translate's identity.
    explicit CHcdTranslate(IHcdOld* old);
    CHcdTranslate(const CHcdTranslate&) = delete;
    CHcdTranslate& operator=(const CHcdTranslate&) = delete;
    ~CHcdTranslate() override;

    // Cuts "label=value|label=value" into pairs; tokens without '=' are dropped. Always true.
    static bool ConvertSummaryList(const qz::QZString& text, HcdSummaryList& lines);

    // Identity
    const char* GetClassNameA() const override;
    const char* GetLongName() const override;
    void IdentityInitialiser() override;
    std::size_t GetNumFtolPorts() const override;

    // Property pages
    bool GetTmplConfigPropPage(CPropertyPage*& page, std::int32_t pageType,
                               const CPrivateProperty& recordSetBag, bool dynamic,
                               bool dynamicFields, IHcdRecordSetCallbackIf* callback) override;
    void EndTmplConfigPropPage(bool ok, CPropertyPage* page, std::int32_t pageType,
                               CPrivateProperty& recordSetBag, bool dynamic,
                               bool dynamicFields) override;
    bool GetHandConfigPropPage(CPropertyPage*& page, const CPrivateProperty& handlerBag) override;
    void EndHandConfigPropPage(bool ok, CPropertyPage* page, CPrivateProperty& handlerBag) override;
    void DoFieldChooserDialog(CWnd* parent, bool dynamic, const CPrivateProperty& handlerBag,
                              const CPrivateProperty& recordSetBag, std::string& fieldName,
                              int& choice, bool pageBased,
                              IHcdRecordSetCallbackIf* callback) override;

    // Summaries
    bool GetHandConfigSummary(const CPrivateProperty& handlerBag,
                              HcdSummaryList& lines) const override;
    bool GetRecordSetConfigSummary(const CPrivateProperty& recordSetBag, HcdSummaryList& lines,
                                   std::int32_t pageType, bool dynamic,
                                   bool dynamicFields) const override;

    // Generic
    std::int32_t GetPageTypeInfo(PageTypeInfo*& table) const override;
    EHelpTopicIds GetHelpID() const override;

    // Validation
    bool IsFieldValid(const std::string& fieldName, bool pageBased, bool dynamic,
                      std::string& error, const CPrivateProperty& recordSetBag,
                      const std::string& previousName,
                      IHcdRecordSetCallbackIf* callback) const override;
    bool IsRecordValid(const std::string& recordName, bool pageBased, bool dynamic,
                       std::string& error) const override;
    int GetMaxFields(bool pageBased, bool dynamic) const override;
    void StartHandlerRecordSetGrouping(const std::string& handlerName) override;
    bool IsRecordSetGroupingCorrect(const std::string& recordSetName,
                                    IHcdRecordSetValidationIf* recordSet) override;

    // Auditing
    bool GenerateHandlerConfigChanges(const CPrivateProperty& oldBag,
                                      const CPrivateProperty& newBag,
                                      IAuditConfigChangeItem* item) const override;
    bool GetRecordSetConfigSummary(const CPrivateProperty& oldBag, const CPrivateProperty& newBag,
                                   std::int32_t pageType, bool dynamic, bool dynamicFields,
                                   IAuditConfigChangeItem* item) const override;

    // Paths
    void GetHandlerConfigurationPaths(const CPrivateProperty& handlerBag,
                                      std::vector<std::string>& paths) const override;
    void GetRecordSetConfigurationPaths(const CPrivateProperty& recordSetBag,
                                        std::vector<std::string>& paths) const override;

    // Upgrading
    bool UpgradeHandlerConfigFormat(const CPrivateProperty& stored,
                                    CPrivateProperty& upgraded) override;
    bool UpgradeRecordSetConfigFormat(std::int32_t pageType, int dynamic, int dynamicFields,
                                      const CPrivateProperty& stored,
                                      CPrivateProperty& upgraded) override;

    // The old definition's view of the tool's record-set callback.
    class CExtraTmplInfoTranslate : public IExtraRecordSetInfo {
    public:
        explicit CExtraTmplInfoTranslate(IHcdRecordSetCallbackIf* callback)
            : m_callback(callback) {}
        void GetFieldNames(std::list<qz::QZString>& names) override;
        void GetRecordNames(std::list<qz::QZString>& names) override;
        void GetHandlerConfigString(qz::QZString& text) override;
        bool GetHandlerPrivateConfig(std::string& text) override;
        int GetExtraValue1() override;
        int GetExtraValue2() override;
        void SetMode1(bool on) override;
        bool IsMode1() override;
        void SetMode2(bool on) override;
        bool IsMode2() override;
        void SetMode3(bool on) override;
        bool IsMode3() override;

    private:
        IHcdRecordSetCallbackIf* m_callback;
    };

private:
    IHcdOld* m_old;
    CExtraTmplInfoTranslate* m_extra = nullptr;
};
