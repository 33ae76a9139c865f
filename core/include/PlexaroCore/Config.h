#pragma once

// nvlcfg::CConfig: one whole configuration, the root of its handlers, record sets, fields,
// records, sources and source mappings (ConfigItems.h), with its own three properties
// (0 comment, text; 1 a run-time integer; 2 run-time XML text holding the user administration
// settings while a configuration carries them), its change notifier (forwarding to record
// sets) and the local data registrars from which every new handler, record set, record and
// field builds its local data: register slots there before the items are created.
//
// Deferred deletion is on after construction: removed items stay valid, unreachable through
// their container, until that container is destroyed. With previous values wanted, every
// property set of the configuration keeps the previous value of its last change (needed for
// auditing property changes).
//
// Enumerate walks the whole configuration or a part of it in name order (see EType); a named
// handler, record set or record that does not exist throws nvlcmn::CNotFoundException, after
// the callbacks already made. A configuration belongs to one thread.

#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/ConfigItems.h>

#include <string>

namespace nvlcfg {

class IConfigEnum {
public:
    virtual void OnEnumHandler(const CHandler& handler) = 0;
    virtual void OnEnumRecordSet(const CHandler& handler, const CRecordSet& recordSet) = 0;
    virtual void OnEnumSource(const CHandler& handler, const CRecordSet& recordSet,
                              const CSource& source) = 0;
    virtual void OnEnumRecord(const CHandler& handler, const CRecordSet& recordSet,
                              const CRecord& record) = 0;
    virtual void OnSourceMapping(const CHandler& handler, const CRecordSet& recordSet,
                                 const CRecord& record, const CSourceMapping& mapping) = 0;
    virtual void OnEnumField(const CHandler& handler, const CRecordSet& recordSet,
                             const CField& field) = 0;

protected:
    ~IConfigEnum() = default;
};

// What CConfig::Enumerate visits. A set item reference takes precedence over the name.
class CConfigEnumParams {
public:
    enum EType : std::int32_t {
        WholeConfig = 0,        // every handler with everything below it
        Handlers = 1,           // the handlers only
        Handler = 2,            // one handler with everything below it
        HandlerRecordSets = 3,  // the record sets of one handler, nothing below
        RecordSet = 4,          // one record set with everything below it
        Records = 5,            // the records of one record set, with their mappings
        Sources = 6,            // the sources of one record set
        Fields = 7,             // the fields of one record set
        SourceMappings = 8,     // the source mappings of one record
    };

    explicit CConfigEnumParams(IConfigEnum& callback) : m_callback(callback) {}
    CConfigEnumParams(const CConfigEnumParams&) = default;
    ~CConfigEnumParams() = default;

    void SetType(EType type) { m_type = type; }
    EType GetType() const { return m_type; }
    void SetHandler(const std::string& name) { m_handler = name; }
    void SetHandler(const CHandler& handler) { m_pHandler = &handler; }
    const std::string& GetHandler() const { return m_handler; }
    const CHandler* GetHandlerRef() const { return m_pHandler; }
    void SetRecordSet(const std::string& name) { m_recordSet = name; }
    void SetRecordSet(const CRecordSet& recordSet) { m_pRecordSet = &recordSet; }
    const std::string& GetRecordSet() const { return m_recordSet; }
    const CRecordSet* GetRecordSetRef() const { return m_pRecordSet; }
    void SetRecord(const std::string& name) { m_record = name; }
    void SetRecord(const CRecord& record) { m_pRecord = &record; }
    const std::string& GetRecord() const { return m_record; }
    const CRecord* GetRecordRef() const { return m_pRecord; }
    IConfigEnum& GetIConfigEnum() const { return m_callback; }

private:
    EType m_type = WholeConfig;
    std::string m_handler;
    std::string m_recordSet;
    std::string m_record;
    const CHandler* m_pHandler = nullptr;
    const CRecordSet* m_pRecordSet = nullptr;
    const CRecord* m_pRecord = nullptr;
    IConfigEnum& m_callback;
};

class CConfig {
public:
    enum PropIds : unsigned int { Comment = 0, rt_Value = 1, rt_UserAdmin = 2 };
    using PropertySet = nvlcmn::TPropertySet<CConfig, unsigned int>;
    using HandlerContainer = TConfigContainer<CConfig, CHandler, 5>;

    explicit CConfig(bool wantsPreviousPropertyValue = false);
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;
    ~CConfig();

    HandlerContainer& Handlers() { return m_handlers; }
    const HandlerContainer& Handlers() const { return m_handlers; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    CConfigChangeNotifier& GetChangeNotifier() { return m_notifier; }
    const CConfigChangeNotifier& GetChangeNotifier() const { return m_notifier; }

    bool WantsPreviousPropertyValue() const { return m_wantsPrevious; }
    void EnableDeferredDeletion(bool enable) { m_deferredDeletion = enable; }
    bool IsDeferredDeletionEnabled() const { return m_deferredDeletion; }

    nvlcmn::CLocalDataRegistrar& HandlerLocalDataRegistrar() { return m_handlerRegistrar; }
    nvlcmn::CLocalDataRegistrar& RecordSetLocalDataRegistrar() { return m_recordSetRegistrar; }
    nvlcmn::CLocalDataRegistrar& RecordLocalDataRegistrar() { return m_recordRegistrar; }
    nvlcmn::CLocalDataRegistrar& FieldLocalDataRegistrar() { return m_fieldRegistrar; }

    void Enumerate(const CConfigEnumParams& params) const;
    // Tells every listener of the configuration that a whole transaction has been applied.
    void NotifyXactComplete() const;

private:
    friend PropertySet;
    void PropertyChanged(unsigned int id);

    nvlcmn::CLocalDataRegistrar m_handlerRegistrar;
    nvlcmn::CLocalDataRegistrar m_recordSetRegistrar;
    nvlcmn::CLocalDataRegistrar m_recordRegistrar;
    nvlcmn::CLocalDataRegistrar m_fieldRegistrar;
    HandlerContainer m_handlers;
    CConfigChangeNotifier m_notifier;
    PropertySet m_properties;
    bool m_wantsPrevious;
    bool m_deferredDeletion = true;
};

}  // namespace nvlcfg
