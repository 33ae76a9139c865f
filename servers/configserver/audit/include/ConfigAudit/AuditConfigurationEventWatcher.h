#pragma once

// CAuditConfigurationEventWatcher: turns the change notifications of a configuration model,
// while a transaction is applied to it, into one audit configuration change log. Each added,
// removed, renamed or edited handler, record set, source, field, record or source mapping
// becomes one change item ("<word> at <path> <kind>") with its value lines; edits of the
// configuration's own properties are not audited.
//
// The change log comes from an audit change manager: the Configuration Server's audit client
// (every edit recorded; the log is sent on Stop) or a CAuditTextWriter in string mode for a
// change description (changed-only: an edit is recorded only when the value really changed).
//
// Start registers the watcher with the configuration's notifier; Stop deregisters it and
// closes the log. The watcher must be stopped before its configuration or manager goes. An
// exception from the changed test (a property set without its previous value) passes to the
// transaction's caller. One thread (the one applying the transaction); no lock.

#include <PlexaroCore/AuditInterfaces.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/ConfigItemAudit.h>

#include <memory>
#include <string>

class CAuditConfigurationEventWatcher : public nvlcfg::IConfigChange {
public:
    // `manager` (not owned) is any TAuditConfigChangeManager<IAuditConfigChangeLog, ...>.
    template <class Manager>
    CAuditConfigurationEventWatcher(Manager& manager, bool changedOnly)
        : m_manager(std::make_unique<TManagerRef<Manager>>(manager)), m_changedOnly(changedOnly) {}
    ~CAuditConfigurationEventWatcher();
    CAuditConfigurationEventWatcher(const CAuditConfigurationEventWatcher&) = delete;
    CAuditConfigurationEventWatcher& operator=(const CAuditConfigurationEventWatcher&) = delete;

    // Opens a change log (action 0, "Dynamic Configuration Event", the local time now) and
    // starts listening to `config`. Returns true.
    bool Start(const std::string& user, nvlcfg::CConfig& config);
    // Stops listening and closes the log.
    void Stop();

    void OnSourceAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CSource&) override;
    void OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                      nvlcfg::CSource::PropIds) override;
    void OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CSource&) override;
    void OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                        const std::string& oldName) override;
    void OnFieldAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                    const nvlcfg::CField&) override;
    void OnFieldEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CField&,
                     nvlcfg::CField::PropIds) override;
    void OnFieldRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                       const nvlcfg::CField&) override;
    void OnFieldRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CField&,
                       const std::string& oldName) override;
    void OnRecordAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CRecord&) override;
    void OnRecordEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                      nvlcfg::CRecord::PropIds) override;
    void OnRecordRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CRecord&) override;
    void OnRecordRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                        const std::string& oldName) override;
    void OnSourceMappingAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                            const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&) override;
    void OnSourceMappingEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                             const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&,
                             nvlcfg::CSourceMapping::PropIds) override;
    void OnSourceMappingRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                               const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&) override;
    void OnSourceMappingRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                               const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&,
                               const std::string& oldName) override;
    void OnRecordSetAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override;
    void OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                         nvlcfg::CRecordSet::PropIds) override;
    void OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override;
    void OnRecordSetRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                           const std::string& oldName) override;
    void OnHandlerAdd(const nvlcfg::CHandler&) override;
    void OnHandlerEdit(const nvlcfg::CHandler&, nvlcfg::CHandler::PropIds) override;
    void OnHandlerRemove(const nvlcfg::CHandler&) override;
    void OnHandlerRename(const nvlcfg::CHandler&, const std::string& oldName) override;

    // Reads a handler's private configuration as the class's summary pairs.
    class CHandlerPrivateConfigDecoder : public nvlcfg::IConfigItemPrivateDataLoader {
    public:
        bool LoadPrivateData(std::list<std::pair<std::string, std::string>>& out,
                             const std::string& privateXml,
                             const std::string& handlerClass) override;
    };
    // Reads a record set's private configuration as the class's summary pairs; the record set
    // is set before each use.
    class CRecordSetPrivateConfigDecoder : public nvlcfg::IConfigItemPrivateDataLoader {
    public:
        void SetRecordSet(const nvlcfg::CRecordSet* recordSet) { m_recordSet = recordSet; }
        bool LoadPrivateData(std::list<std::pair<std::string, std::string>>& out,
                             const std::string& privateXml,
                             const std::string& handlerClass) override;

    private:
        const nvlcfg::CRecordSet* m_recordSet = nullptr;
    };

private:
    class IManagerRef {
    public:
        virtual ~IManagerRef() = default;
        virtual IAuditConfigChangeLog* Open(const std::string& user) = 0;
        virtual void Close() = 0;
    };
    template <class Manager>
    class TManagerRef : public IManagerRef {
    public:
        explicit TManagerRef(Manager& manager) : m_manager(manager) {}
        IAuditConfigChangeLog* Open(const std::string& user) override {
            return m_manager.CreateAuditChangeLog(CAuditChangeTypes::DynamicConfig, user);
        }
        void Close() override { m_manager.CloseChangeLog(); }

    private:
        Manager& m_manager;
    };

    // A new change item, identified; null while no log is open.
    IAuditConfigChangeItem* NewItem(const std::string& word, const std::string& path,
                                    IAuditConfigChangeItem::EConfigChangeItemType kind);
    template <class Item>
    void Edited(const Item& item, unsigned int propertyId, const std::string& word,
                const std::string& path, nvlcfg::IConfigItemPrivateDataLoader* loader);
    void Renamed(const std::string& word, const std::string& path, const std::string& newName,
                 const std::string& oldName);

    std::unique_ptr<IManagerRef> m_manager;
    IAuditConfigChangeLog* m_log = nullptr;
    nvlcfg::CConfig* m_config = nullptr;
    CHandlerPrivateConfigDecoder m_handlerDecoder;
    CRecordSetPrivateConfigDecoder m_recordSetDecoder;
    bool m_changedOnly;
};
