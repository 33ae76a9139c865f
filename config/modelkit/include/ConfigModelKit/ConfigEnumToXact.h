#pragma once
// Turning a configuration, or a handler, record set or record of it, into a transaction.
//
// CConfigEnumToXact is the receiver of nvlcfg::CConfig::Enumerate: every visited item is
// written as BeginAdd followed by all its properties (WriteAllProperties). Parents reached only
// through a visited child are entered with BeginEdit when `editParents` is set, else BeginAdd.
// Positioning goes through the given locator (which must write to the same transaction), or
// through the receiver's own. Call Close after the last enumeration; neither the transaction
// nor the locator is owned.
//
// CFieldCollector collects the fields an enumeration visits, in visiting order.
#include <ConfigModelKit/ConfigXactEntityLocator.h>

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroCore/PropertySet.h>

#include <vector>

// Writes every property of `properties` in ID order onto the entity entered last: null as
// EditPropertyNull, others by type; run-time properties only when asked.
template <class PropertySet>
void WriteAllProperties(const PropertySet& properties, nvlcfg::CConfigXact& xact,
                        bool includeRuntime) {
    for (unsigned int id = 0; id < properties.GetPropertyCount(); ++id) {
        const nvlcmn::PropType type = properties.GetPropertyType(id);
        if (type < nvlcmn::PT_Long || type > nvlcmn::PT_Array) continue;
        if (!includeRuntime && properties.GetPropertyFlag(id)) continue;
        if (properties.IsPropertyNull(id)) {
            xact.EditPropertyNull(id);
            continue;
        }
        switch (type) {
            case nvlcmn::PT_Long:
                xact.EditProperty(id, properties.GetPropertyLong(id));
                break;
            case nvlcmn::PT_String:
            case nvlcmn::PT_XmlString:
                xact.EditProperty(id, properties.GetPropertyString(id));
                break;
            case nvlcmn::PT_Bool:
                xact.EditProperty(id, properties.GetPropertyBool(id));
                break;
            case nvlcmn::PT_Array: {
                std::uint64_t count = 0;
                const std::int32_t* values = properties.GetPropertyArray(id, count);
                xact.EditProperty(id, values, static_cast<std::size_t>(count));
                break;
            }
            default:
                break;
        }
    }
}

class CConfigEnumToXact : public nvlcfg::IConfigEnum, public CConfigXactEntityLocator {
public:
    CConfigEnumToXact(nvlcfg::CConfigXact& xact, bool includeRuntime, bool editParents,
                      CConfigXactEntityLocator* locator = nullptr)
        : CConfigXactEntityLocator(xact),
          m_xact(xact),
          m_includeRuntime(includeRuntime),
          m_editParents(editParents),
          m_locator(locator) {}
    CConfigEnumToXact(const CConfigEnumToXact&) = default;
    CConfigEnumToXact& operator=(const CConfigEnumToXact&) = delete;
    ~CConfigEnumToXact() override = default;

    void OnEnumHandler(const nvlcfg::CHandler& handler) override;
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CSource& source) override;
    void OnEnumRecord(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CRecord& record) override;
    void OnSourceMapping(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CRecord& record,
                         const nvlcfg::CSourceMapping& mapping) override;
    void OnEnumField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field) override;
    // Ends what is still open.
    void Close();

private:
    CConfigXactEntityLocator& Locator() { return m_locator != nullptr ? *m_locator : *this; }

    nvlcfg::CConfigXact& m_xact;
    bool m_includeRuntime;
    bool m_editParents;
    CConfigXactEntityLocator* m_locator;
};

class CFieldCollector : public nvlcfg::IConfigEnum {
public:
    CFieldCollector() = default;
    CFieldCollector(const CFieldCollector&) = default;
    CFieldCollector& operator=(const CFieldCollector&) = default;
    ~CFieldCollector() = default;
    void OnEnumHandler(const nvlcfg::CHandler&) override {}
    void OnEnumRecordSet(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override {}
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField& field) override {
        m_fields.push_back(&field);
    }
    std::vector<const nvlcfg::CField*>& GetFields() { return m_fields; }

private:
    std::vector<const nvlcfg::CField*> m_fields;
};
