#pragma once

// nvlhand::impl::mpg::CMpgSourceRecordSets: the source side of the mapping engine. It replays
// every data transaction that an output handler receives from another handler onto itself,
// keeps per source record set what it has learnt (identity, field definitions by name and ID,
// records by name), and turns each operation into a notification on the subscriptions
// (MpgSubscriptions.h) through which the local record sets receive the data. It never writes
// the data model itself.
//
// Transactions name handlers and record sets by ID; the names that subscriptions use are
// learnt from the transactions (handler adds and record set adds).
//
// Failures: unknown record sets, field definitions, records and field IDs are logged at
// message level and skipped. A record set added without its ID is dropped with an error line
// and the rest of the transaction goes on. Exceptions of subscribers (the data model refusing
// a change) leave ApplyXact; the transaction state is reset so the next one starts clean.
// Thread: the handler's event loop. Owned by CMpgEngine.

#include <HandlerFrame/MpgTypes.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/DataXactInfo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace nvlhand::impl::mpg {

class CMpgSourceRecordSet;

class CMpgSourceRecordSets : public nvldata::IDataXactApply,
                             public IMpgSourceNotif<CMpgRecordSetSub> {
public:
    CMpgSourceRecordSets();
    CMpgSourceRecordSets(const CMpgSourceRecordSets&) = delete;
    CMpgSourceRecordSets& operator=(const CMpgSourceRecordSets&) = delete;
    ~CMpgSourceRecordSets();

    // Replays `xact`, received from handler `sourceHandlerId`; with type_ConfigChange, field
    // updates whose value is null or unpopulated are skipped.
    void ApplyXact(std::int32_t sourceHandlerId, nvldata::CDataXactInfo::EXactType type,
                   const nvldata::CDataXact& xact);

    // Sends every value it holds again to the subscribers of (handler name, record set name):
    // used after a local record set has subscribed anew. Nothing when the source is unknown.
    void Replay(const std::string& handlerName, const std::string& recordSetName);

    // Inspection (tests, status).
    std::size_t GetSourceRecordSetCount() const { return m_sets.size(); }
    const CMpgSourceRecordSet* Find(std::int32_t handlerId, std::int32_t recordSetId) const;
    bool LookupHandlerId(const std::string& name, std::int32_t& id) const;

    // IMpgSourceNotif
    bool OnSourceDropNoSubscribers(CMpgRecordSetSub& sub) override;

    // nvldata::IDataXactApply
    void OnApplyBegin() override;
    void OnApplyEnd() override;
    void OnBeginAdd(nvldata::CDataXact::Entity entity, const std::string& name) override;
    void OnBeginEditById(nvldata::CDataXact::Entity entity, std::int32_t id) override;
    void OnBeginEditByName(nvldata::CDataXact::Entity entity, const std::string& name) override;
    void OnEndEdit() override;
    void OnEditPropertyString(std::uint32_t propertyId, const std::string& value) override;
    void OnEditPropertyBool(std::uint32_t propertyId, bool value) override;
    void OnEditPropertyLong(std::uint32_t propertyId, std::int32_t value) override;
    void OnEditPropertyNull(std::uint32_t propertyId) override;
    void OnRemove(nvldata::CDataXact::Entity entity, const std::string& name) override;
    void OnUpdateField(std::uint64_t fieldId, std::uint64_t layer,
                       const nvldata::CValue* value) override;
    void OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer, const std::string& text,
                              std::uint64_t offset, std::int64_t time,
                              nvldata::CValue::EOrigReprHint hint) override;
    void OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer, std::uint32_t address,
                          std::uint32_t id) override;
    void OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) override;
    void OnBeginChunk(const std::int32_t* first, const std::int32_t* last) override;
    void OnEndChunk() override;

private:
    using SetKey = std::pair<std::int32_t, std::int32_t>;                // handler ID, set ID
    using SetIdKey = std::pair<std::int32_t, std::string>;               // handler ID, set name
    using SetMap = std::map<SetKey, std::unique_ptr<CMpgSourceRecordSet>>;

    void ResetXactState();
    void LearnHandler(const std::string& name, bool rekey);
    void BeginRecordSetAdd(const std::string& name);
    void EndRecordSet();
    void RemoveRecordSet(const std::string& name);
    // Takes the set stored under its identity out of the maps (nullptr when absent).
    std::unique_ptr<CMpgSourceRecordSet> Detach(std::int32_t handlerId, const std::string& name);
    CMpgSourceRecordSet* CurrentRecordWithSet() const;

    SetMap m_sets;
    std::map<std::string, std::int32_t> m_handlerIds;
    std::map<std::int32_t, std::string> m_handlerNames;
    std::map<SetIdKey, std::int32_t> m_setIds;

    // Transaction state.
    enum class EKind { none = 0, handler = 1, recordSet = 2, fieldDef = 3, record = 4 };
    EKind m_kind = EKind::none;
    std::int32_t m_sourceHandlerId = 0;
    bool m_skipNullValues = false;
    CMpgSourceRecordSet* m_current = nullptr;
    // A record set begun by an add and not yet stored under its ID is owned here.
    std::unique_ptr<CMpgSourceRecordSet> m_adding;
    bool m_isAdding = false;
    bool m_reannounced = false;
};

}  // namespace nvlhand::impl::mpg
