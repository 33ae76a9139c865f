#pragma once

// nvlhand::impl::CHandlerNotifier: repeats the schema changes of this handler's data model to
// the handlers interested in them. While a data transaction runs it builds, per interested
// handler, one transaction of the additions, removals and property edits that handler must
// see; when the data transaction ends it hands each of them to its sink (the Kernel data link)
// and lets the link pull changed field values. It also keeps the set of handlers interested in
// any of this handler's record sets, and resends page-row field values when a page field moves
// in the configuration.
//
// Ownership: the models and the sink are not owned and must outlive the notifier, which
// registers with both models at construction and deregisters at destruction.
// Thread: the handler's event loop. Send failures are the sink's to report.

#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/UpdateTracker.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DataXactCursor.h"
#include "IntHandCache.h"

namespace nvlcfg {
class CConfig;
class CImageNotificationList;
}  // namespace nvlcfg

namespace nvlhand::impl {

// What the notifier needs of the Kernel data link.
class IHandlerNotifierSink {
public:
    // Sends `xact` to one handler (errors are logged by the sink).
    virtual void SendHandlerXact_(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                                  const nvldata::CDataXact& xact) = 0;
    // Lets the link pull changed records.
    virtual void TryHandlerPull_() = 0;
    // Sends `xact` to one handler without starting a pull; throws when the link is down.
    virtual void PushHandlerXact_(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                                  const nvldata::CDataXact& xact) = 0;

protected:
    ~IHandlerNotifierSink() = default;
};

class CHandlerNotifier final : public nvldata::IDataChangeXact,
                               public nvldata::utils::CTrackerSchemaListener,
                               public nvlcfg::IConfigChange {
public:
    CHandlerNotifier(IHandlerNotifierSink& sink, nvlcfg::CConfig& config, nvldata::CData& data,
                     std::string handlerName);
    ~CHandlerNotifier();
    CHandlerNotifier(const CHandlerNotifier&) = delete;
    CHandlerNotifier& operator=(const CHandlerNotifier&) = delete;

    // Builds the interested-handler cache when needed; false when that build fails.
    bool IsInterested(std::int32_t handlerId) { return m_cache.IsInterested(handlerId); }
    bool IsCacheBuilt() const { return m_cache.IsBuilt(); }
    // For an image: as IsInterested, but a failed build is tried once more; `known` is false
    // when the cache still cannot be built (the caller tries again later rather than sending
    // an empty image).
    bool IsInterestedForImage(std::int32_t handlerId, bool& known) {
        bool interested = m_cache.IsInterested(handlerId);
        if (!m_cache.IsBuilt()) interested = m_cache.IsInterested(handlerId);
        known = m_cache.IsBuilt();
        return interested;
    }

    // Around a configuration transaction: the (record set, handler) pairs being refreshed get
    // no incremental changes of that record set.
    void SetRefreshExclusions(const nvlcfg::CImageNotificationList* notifications);
    void ClearRefreshExclusions() { m_refreshing.clear(); }
    // Record sets added during the configuration transaction now ending.
    const std::set<std::string>& GetAddedRecordSets() const { return m_addedRecordSets; }
    // Sends the queued page field resyncs (one transaction per interested handler) and forgets
    // them. Throws what the sink throws.
    void SendPageFieldResyncs();
    // The configuration transaction is over: forgets the queued resyncs and added record sets.
    void FinishConfigXact() {
        m_pageResyncs.clear();
        m_addedRecordSets.clear();
    }

    // Data transaction listener.
    void OnXactBegin(const nvldata::CData& data) override;
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData& data) override;

    // Data schema listener.
    void OnHandlerRename(const nvldata::CHandler& handler, const std::string& oldName) override;
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                         nvldata::CRecordSet::PropIds id) override;
    void OnRecordSetRename(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                           const std::string& oldName) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CRecord& record, const std::string& oldName) override;
    void OnRecordEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                      const nvldata::CRecord& record, nvldata::CRecord::PropIds id) override;
    void OnFieldDefAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                       const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CFieldDef& fieldDef,
                        nvldata::CFieldDef::PropIds id) override;
    void OnFieldDefRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef, const std::string& oldName) override;

    // Configuration change listener.
    void OnFieldEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field, nvlcfg::CField::PropIds id) override;

private:
    // One interested handler's transaction with its edit cursor.
    using Builder = CDataXactCursor;
    enum class EChange {
        RecordAdd,
        RecordRemove,
        RecordEdit,
        FieldDefAdd,
        FieldDefEdit,
        FieldDefRemove
    };

    bool IsOwn(const nvldata::CHandler& handler) const {
        return handler.GetName() == m_handlerName;
    }
    void Forward(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                 EChange change, const nvldata::CRecord* record, const nvldata::CFieldDef* fieldDef,
                 std::uint32_t propId);
    Builder& BuilderFor(std::int32_t handlerId);

    IHandlerNotifierSink& m_sink;
    nvlcfg::CConfig& m_config;
    nvldata::CData& m_data;
    std::string m_handlerName;
    CIntHandCache m_cache;
    std::vector<std::pair<std::int32_t, std::unique_ptr<Builder>>> m_pending;
    std::set<std::pair<std::int32_t, std::string>> m_refreshing;
    std::set<std::string> m_addedRecordSets;
    std::map<std::string, std::set<std::string>> m_pageResyncs;
};

}  // namespace nvlhand::impl
