#pragma once
// Listeners that the Configuration Server registers on a configuration while it applies a
// change transaction, and reads afterwards.
//
// CHandlerImageNotify works out which source handlers must send a fresh image of one of their
// record sets to which destination handler (by the destination's rt_HandId), because the
// destination's mapping of that record set changed. Record set pointers it keeps point into the
// configuration and die with it.
//
// CHandlerRestartChange collects every change of a handler's ScheduledRestart into one
// transaction (an edit block per run of edits of one handler); it owns the transaction.
//
// Both are used on the configuration's thread.
#include <ConfigModelKit/ConfigXactEntityLocator.h>

#include <Brantel/BTLContainers.h>
#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/ConfigXact.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CHandlerImageNotify : public nvlcfg::IConfigChange {
public:
    CHandlerImageNotify() = default;
    CHandlerImageNotify(const CHandlerImageNotify&) = default;
    CHandlerImageNotify& operator=(const CHandlerImageNotify&) = default;
    virtual ~CHandlerImageNotify() = default;

    bool HasNotifications(const std::string& handlerName) const;
    // Appends (record set name, destination handler ID) per entry of that source handler.
    void GetNotifications(const std::string& handlerName,
                          btl::BTLVector<nvlcfg::CImageNotification, btl::Persistent<nvlcfg::CImageNotification>>& out) const;

    void OnSourceEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CSource& source, nvlcfg::CSource::PropIds id) override;
    void OnSourceRemove(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                        const nvlcfg::CSource& source) override;
    void OnSourceRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                        const nvlcfg::CSource& source, const std::string& oldName) override;
    void OnFieldEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field, nvlcfg::CField::PropIds id) override;
    void OnFieldRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                       const nvlcfg::CField& field, const std::string& oldName) override;
    // A mapping naming a source the record set lacks is logged and skipped.
    void OnRecordRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                        const nvlcfg::CRecord& record, const std::string& oldName) override;
    void OnSourceMappingAdd(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                            const nvlcfg::CRecord& record,
                            const nvlcfg::CSourceMapping& mapping) override;
    void OnSourceMappingEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                             const nvlcfg::CRecord& record, const nvlcfg::CSourceMapping& mapping,
                             nvlcfg::CSourceMapping::PropIds id) override;
    void OnRecordSetEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         nvlcfg::CRecordSet::PropIds id) override;
    void OnRecordSetRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                           const std::string& oldName) override;

private:
    struct Entry {
        const nvlcfg::CRecordSet* recordSet;
        std::int32_t destinationId;
    };
    void AddNotification(const nvlcfg::CSource& source);
    void NotifyAllSourceHandlers(const nvlcfg::CHandler& handler,
                                 const nvlcfg::CRecordSet& recordSet);
    void NotifyForSourceNamed(const nvlcfg::CRecordSet& recordSet, const std::string& name);

    std::multimap<std::string, Entry> m_notifications;
};

class CHandlerRestartChange : public nvlcfg::IConfigChange {
public:
    CHandlerRestartChange() = default;
    CHandlerRestartChange(const CHandlerRestartChange&) = delete;
    CHandlerRestartChange& operator=(const CHandlerRestartChange&) = delete;
    virtual ~CHandlerRestartChange();

    bool HasXact() const { return m_xact != nullptr; }
    // Closes the open edit block; the transaction (null when none) stays owned here.
    const nvlcfg::CConfigXact* GetXact();

    void OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) override;

private:
    std::unique_ptr<nvlcfg::CConfigXact> m_xact;
    std::unique_ptr<CConfigXactEntityLocator> m_locator;
};
