#pragma once

// The items of a configuration: handlers, record sets, fields, records, sources and source
// mappings. Each has a name, a property set indexed by the IDs of its PropIds (labels and types
// fixed per class; IDs a class does not list are never defined and are labelled "Undefined"),
// child containers where it has children, and local data for the kinds that carry it.
//
// Items are made, named and destroyed only by their parent's container (Container.h): their
// constructors and destructors are public for the container's sake, not for other callers.
// Every property write with notify set, and every add, remove and rename through a container,
// reaches the configuration's change notifier (ConfigChangeNotifier.h).
//
// Name rules (IsValidName), applied when an item is added: the base rule is a non-empty name
// of printable ASCII characters (32 to 126) that neither begins nor ends with a space; a
// handler name also has none of < > | \ / : * " ?; a record set name has at most 200
// characters and no / or :. Names longer than 255 characters are accepted and logged.
//
// A configuration belongs to one thread and takes no locks.

#include <PlexaroCore/ConfigChangeNotifier.h>
#include <PlexaroCore/ConfigItemAudit.h>
#include <PlexaroCore/Container.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PropertySet.h>

#include <string>

namespace nvlcfg {

class CConfigEnumerator;

class CConfigItem {
public:
    CConfigItem(const CConfigItem&) = delete;
    CConfigItem& operator=(const CConfigItem&) = delete;
    virtual ~CConfigItem() = default;
    virtual const std::string& GetName() const = 0;

protected:
    explicit CConfigItem(CConfig& config) : m_config(config) {}
    CConfig& GetConfig() const { return m_config; }

private:
    virtual void SetName(const std::string& name) = 0;

    CConfig& m_config;
};

template <class Parent, class Item, std::size_t NodesPerBlock>
using TConfigContainer =
    nvlcmn::TContainer<CConfig, CConfigEnumerator, Parent, Item, NodesPerBlock, true>;

// Names an item: stores the name and logs (throttled) a name beyond 255 characters.
void SetConfigItemName(std::string& target, const std::string& name);
// The base name rule shared by every kind.
bool IsValidConfigItemName(const std::string& name);

class CSourceMapping : public CConfigItem,
                       public nvlcmn::TParentRef<CRecord>,
                       public TConfigItemAudit<nvlcmn::TPropertySet<CSourceMapping, unsigned int>> {
public:
    enum PropIds : unsigned int { Comment = 0, Record = 1 };
    using PropertySet = nvlcmn::TPropertySet<CSourceMapping, unsigned int>;

    CSourceMapping(CConfig& config, CRecord& parent);
    ~CSourceMapping() override;

    const std::string& GetName() const override { return m_name; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    static bool IsValidName(const std::string& name);

    void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                             IConfigItemPrivateDataLoader* loader) const override;
    const char* GetPropertyLabel(unsigned int propertyId) const override;

private:
    friend PropertySet;
    template <class, class, class, class, std::size_t, bool>
    friend class nvlcmn::TContainer;
    void SetName(const std::string& name) override;
    void PropertyChanged(unsigned int id);

    std::string m_name;
    PropertySet m_properties;
};

class CRecord : public CConfigItem,
                public nvlcmn::TParentRef<CRecordSet>,
                public TConfigItemAudit<nvlcmn::TPropertySet<CRecord, unsigned int>> {
public:
    enum PropIds : unsigned int {
        Comment = 0,
        StaticText = 1,
        rt_Handlers = 2,
        rt_Deleted = 3,
        PageBuilder = 4,
    };
    using PropertySet = nvlcmn::TPropertySet<CRecord, unsigned int>;
    using SourceMappingContainer = TConfigContainer<CRecord, CSourceMapping, 5>;

    CRecord(CConfig& config, CRecordSet& parent);
    ~CRecord() override;

    const std::string& GetName() const override { return m_name; }
    SourceMappingContainer& SourceMappings() { return m_sourceMappings; }
    const SourceMappingContainer& SourceMappings() const { return m_sourceMappings; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }
    static bool IsValidName(const std::string& name);

    void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                             IConfigItemPrivateDataLoader* loader) const override;
    const char* GetPropertyLabel(unsigned int propertyId) const override;

private:
    friend PropertySet;
    template <class, class, class, class, std::size_t, bool>
    friend class nvlcmn::TContainer;
    void SetName(const std::string& name) override;
    void PropertyChanged(unsigned int id);

    std::string m_name;
    SourceMappingContainer m_sourceMappings;
    PropertySet m_properties;
    mutable nvlcmn::CLocalData m_localData;
};

class CField : public CConfigItem,
               public nvlcmn::TParentRef<CRecordSet>,
               public TConfigItemAudit<nvlcmn::TPropertySet<CField, unsigned int>> {
public:
    enum PropIds : unsigned int {
        Comment = 0,
        Length = 1,
        Row = 2,
        Col = 3,
        Source = 4,
        SourceField = 5,
        Calculated = 6,
        FormattingStyle = 7,
        Alignment = 8,
        ScaleFactor = 9,
        rt_Handlers = 10,
        Contributed = 11,
        Formula = 12,
        rt_SourceLength = 13,
        rt_SourceRow = 14,
        rt_SourceCol = 15,
        MappedFormat = 16,
        DerivedSchedule = 17,
        HistorySize = 18,
        rt_Deleted = 19,
        rt_OutputFormatting = 20,
    };
    using PropertySet = nvlcmn::TPropertySet<CField, unsigned int>;

    CField(CConfig& config, CRecordSet& parent);
    ~CField() override;

    const std::string& GetName() const override { return m_name; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }
    static bool IsValidName(const std::string& name);

    void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                             IConfigItemPrivateDataLoader* loader) const override;
    const char* GetPropertyLabel(unsigned int propertyId) const override;

private:
    friend PropertySet;
    template <class, class, class, class, std::size_t, bool>
    friend class nvlcmn::TContainer;
    void SetName(const std::string& name) override;
    void PropertyChanged(unsigned int id);

    std::string m_name;
    PropertySet m_properties;
    mutable nvlcmn::CLocalData m_localData;
};

class CSource : public CConfigItem,
                public nvlcmn::TParentRef<CRecordSet>,
                public TConfigItemAudit<nvlcmn::TPropertySet<CSource, unsigned int>> {
public:
    enum PropIds : unsigned int { Comment = 0, Handler = 1, RecordSet = 2, DRNameSourceField = 3 };
    using PropertySet = nvlcmn::TPropertySet<CSource, unsigned int>;

    CSource(CConfig& config, CRecordSet& parent);
    ~CSource() override;

    const std::string& GetName() const override { return m_name; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    static bool IsValidName(const std::string& name);

    void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                             IConfigItemPrivateDataLoader* loader) const override;
    const char* GetPropertyLabel(unsigned int propertyId) const override;

private:
    friend PropertySet;
    template <class, class, class, class, std::size_t, bool>
    friend class nvlcmn::TContainer;
    void SetName(const std::string& name) override;
    void PropertyChanged(unsigned int id);

    std::string m_name;
    PropertySet m_properties;
};

class CRecordSet : public CConfigItem,
                   public nvlcmn::TParentRef<CHandler>,
                   public TConfigItemAudit<nvlcmn::TPropertySet<CRecordSet, unsigned int>> {
public:
    enum PropIds : unsigned int {
        Partition = 0,
        Comment = 1,
        PageBased = 2,
        DynRecdBased = 3,
        PrivCfg = 4,
        DRNameSourceField = 5,
        rt_RecSetId = 6,
        MaxDynRecs = 7,
        OutputControl = 8,
        PageStripping = 9,
        PageFormatting = 10,
        ChainFileImport = 11,
        PageType = 12,
        rt_PageWidth = 13,
        rt_PageHeight = 14,
        Validation = 15,
        DynFldBased = 16,
        rt_Handlers = 17,
        Residual = 18,
        PageBuildBased = 19,
        PageBuildCfg = 20,
        OutputGate = 21,
        DynamicPage = 22,
        Filtering = 23,
    };
    using PropertySet = nvlcmn::TPropertySet<CRecordSet, unsigned int>;
    using FieldContainer = TConfigContainer<CRecordSet, CField, 10>;
    using RecordContainer = TConfigContainer<CRecordSet, CRecord, 50>;
    using SourceContainer = TConfigContainer<CRecordSet, CSource, 5>;

    CRecordSet(CConfig& config, CHandler& parent);
    ~CRecordSet() override;

    const std::string& GetName() const override { return m_name; }
    FieldContainer& Fields() { return m_fields; }
    const FieldContainer& Fields() const { return m_fields; }
    RecordContainer& Records() { return m_records; }
    const RecordContainer& Records() const { return m_records; }
    SourceContainer& Sources() { return m_sources; }
    const SourceContainer& Sources() const { return m_sources; }
    // The record set's own notifier: its listeners hear about this record set and what lies
    // inside it, after the configuration's listeners.
    CConfigChangeNotifier& GetChangeNotifier() { return m_notifier; }
    const CConfigChangeNotifier& GetChangeNotifier() const { return m_notifier; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }
    static bool IsValidName(const std::string& name);

    void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                             IConfigItemPrivateDataLoader* loader) const override;
    const char* GetPropertyLabel(unsigned int propertyId) const override;

private:
    friend PropertySet;
    template <class, class, class, class, std::size_t, bool>
    friend class nvlcmn::TContainer;
    void SetName(const std::string& name) override;
    void PropertyChanged(unsigned int id);

    std::string m_name;
    FieldContainer m_fields;
    RecordContainer m_records;
    SourceContainer m_sources;
    CConfigChangeNotifier m_notifier;
    PropertySet m_properties;
    mutable nvlcmn::CLocalData m_localData;
};

class CHandler : public CConfigItem,
                 public nvlcmn::TParentRef<CConfig>,
                 public TConfigItemAudit<nvlcmn::TPropertySet<CHandler, unsigned int>> {
public:
    enum PropIds : unsigned int {
        Partition = 0,
        Comment = 1,
        rt_Type = 2,
        Class = 3,
        PrivCfg = 4,
        rt_HandId = 5,
        OutputGate = 6,
        ScheduledRestart = 7,
        MappedStrings = 8,
        ChainImport = 9,
        PageFormatting = 10,
        TradeCapture = 11,
        PersistData = 13,
        Filtering = 17,
        FtolBasePort = 18,
        FtolAllocatedPorts = 19,
        ComponentFailover = 20,
        DelayedPageImages = 21,
        VPI = 22,
        FullTick = 23,
    };
    using PropertySet = nvlcmn::TPropertySet<CHandler, unsigned int>;
    using RecordSetContainer = TConfigContainer<CHandler, CRecordSet, 10>;

    CHandler(CConfig& config, CConfig& parent);
    ~CHandler() override;

    const std::string& GetName() const override { return m_name; }
    RecordSetContainer& RecordSets() { return m_recordSets; }
    const RecordSetContainer& RecordSets() const { return m_recordSets; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }
    static bool IsValidName(const std::string& name);

    void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                             IConfigItemPrivateDataLoader* loader) const override;
    const char* GetPropertyLabel(unsigned int propertyId) const override;

private:
    friend PropertySet;
    template <class, class, class, class, std::size_t, bool>
    friend class nvlcmn::TContainer;
    void SetName(const std::string& name) override;
    void PropertyChanged(unsigned int id);

    std::string m_name;
    RecordSetContainer m_recordSets;
    PropertySet m_properties;
    mutable nvlcmn::CLocalData m_localData;
};

}  // namespace nvlcfg
