#pragma once

// The builders that turn the dirty fields of one record into an outgoing data transaction.
//
// nvlhand::impl::CDataXactBuilder groups field updates by recipient list: fields that go to
// the same handlers (same IDs in the same order) share one group; with more than one group,
// each group is written into a chunk addressed to its own recipients, and the union of all
// recipients (GetAllRecipients) addresses the message.
//
// nvlhand::impl::CDataXactBuilderHandler decides the recipients of each field from the data
// model's interested-handler arrays (record, field definition, record set) while an update
// tracker enumerates a record's dirty fields into it. A field that nobody receives is left out.
//
// nvlhand::impl::CDataXactBuilderStatusTool writes the dirty fields of one layer straight into a
// transaction, with no recipients.
//
// Ownership: recipient lists are referred to, never copied; they are property arrays of the
// data model or arrays the builder handler owns, and must outlive the builder. Values are
// referred to until WriteFields. The data model must not change while a builder exists.
// Thread: the handler's event loop. Failures: property access errors of the data model pass to
// the caller; allocation failure throws std::bad_alloc.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/UpdateTrackerRecordDetails.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nvldata {
class CFieldDef;
class CRecord;
class CValue;
}  // namespace nvldata

namespace nvlhand::impl {

class CDataXactBuilder {
public:
    // A field update: a full update when start equals end.
    struct FUD {
        std::uint64_t fieldId = 0;
        const nvldata::CValue* value = nullptr;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };

    CDataXactBuilder();

    void AddField(const nvldata::CRecipients& recipients, std::uint64_t fieldId,
                  const nvldata::CValue& value);
    void AddFieldPartial(const nvldata::CRecipients& recipients, std::uint64_t fieldId,
                         const nvldata::CValue& value, std::uint64_t start, std::uint64_t end);
    // Writes every stored update for `layer`, group by group in creation order.
    void WriteFields(nvldata::CDataXact& xact, std::uint64_t layer);
    // Null reference and count 0 when nothing was stored.
    nvldata::CRecipients GetAllRecipients() const;
    void Reset();

    // Writes the text between start and end of `value` with its post user (or a post-user
    // reset); `scratch` receives the text.
    static void WritePartial(nvldata::CDataXact& xact, std::uint64_t fieldId, std::uint64_t layer,
                             const nvldata::CValue& value, std::uint64_t start, std::uint64_t end,
                             std::string& scratch);

private:
    struct Group {
        nvldata::CRecipients recipients;
        std::vector<FUD> updates;
    };

    void StoreUpdate(const nvldata::CRecipients& recipients, const FUD& update);
    void AppendRecips(const nvldata::CRecipients& recipients);

    std::vector<std::int32_t> m_allRecipients;
    std::vector<Group> m_groups;
    std::size_t m_groupsUsed = 0;  // groups beyond this are kept for reuse
    std::string m_scratch;
};

class CDataXactBuilderHandler : public CDataXactBuilder,
                                public nvldata::utils::IUpdateTrackerFieldEnum {
public:
    CDataXactBuilderHandler() = default;
    CDataXactBuilderHandler(const CDataXactBuilderHandler&) = default;
    CDataXactBuilderHandler& operator=(const CDataXactBuilderHandler&) = default;
    virtual ~CDataXactBuilderHandler() = default;

    // Forgets the stored updates and the recipient lists built for them.
    void Reset();

    void OnUTEField(nvldata::CRecord& record, std::uint64_t fieldId,
                    const nvldata::CValue& value) override;
    void OnUTEFieldPartial(nvldata::CRecord& record, std::uint64_t fieldId,
                           const nvldata::CValue& value, std::uint64_t start,
                           std::uint64_t end) override;
    // Collects the recipients of every field of `fields` (ascending field ID) and writes each
    // field as a full update into `xact`.
    void WriteFullTickFields(nvldata::CDataXact& xact, std::uint64_t layer,
                             nvldata::CRecord& record,
                             const std::map<std::uint64_t, nvldata::CValue>& fields);

private:
    // Sets m_current; false when nobody receives the field.
    bool DetermineRecipients(const nvldata::CRecord& record, const nvldata::CFieldDef& fieldDef);
    void SetStaticRecordRecips(const nvldata::CRecord& record, const nvldata::CFieldDef& fieldDef);

    nvldata::CRecipients m_current;
    std::vector<std::shared_ptr<std::vector<std::int32_t>>> m_ownedRecipients;
};

class CDataXactBuilderStatusTool : public nvldata::utils::IUpdateTrackerFieldEnum {
public:
    CDataXactBuilderStatusTool(nvldata::CDataXact& xact, std::uint64_t layer)
        : m_xact(xact), m_layer(layer) {}
    CDataXactBuilderStatusTool(const CDataXactBuilderStatusTool&) = delete;
    CDataXactBuilderStatusTool& operator=(const CDataXactBuilderStatusTool&) = delete;
    virtual ~CDataXactBuilderStatusTool() = default;

    void OnUTEField(nvldata::CRecord& record, std::uint64_t fieldId,
                    const nvldata::CValue& value) override;
    void OnUTEFieldPartial(nvldata::CRecord& record, std::uint64_t fieldId,
                           const nvldata::CValue& value, std::uint64_t start,
                           std::uint64_t end) override;

private:
    nvldata::CDataXact& m_xact;
    std::uint64_t m_layer;
    std::string m_scratch;
};

}  // namespace nvlhand::impl
