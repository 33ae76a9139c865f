#pragma once

// nvldata::CDataXact: the ordered record of the changes one process makes to a data model, and
// the one form in which data changes travel between processes. A handler builds a transaction
// while it changes its data, streams it inside a Kernel routing frame (RoutingFrame.h) on a data
// link, and every receiver reads it back and replays it (Apply) onto an IDataXactApply: its own
// data model, a mapping engine, or ApplyToProto, which renders it as text for the protocol log.
//
// Building. Begin operations must nest one level at a time: data model (0) > handler (1) >
// record set (2) > field definition or record (3); a wrong nesting is a programming error
// ("logic error: incorrect use of CDataXact." to the fatal log). A typical update:
//   BeginEdit(ent_Handler, "H"); BeginEdit(ent_RecordSet, 12); BeginEdit(ent_Record, "R");
//   UpdateField(3, 0, value); ...; EndEdit(ent_Record); EndEdit(ent_RecordSet);
//   EndEdit(ent_Handler);
// Field updates are counted in value groups so that a reader can size its value pool before the
// values arrive: the first UpdateField after a boundary (either BeginEdit, EndEdit, Remove,
// BeginChunk, EndChunk, Reset) stores an op_ReserveValues record that counts the group.
//
// Ownership: a built field update points at the caller's CValue, and a chunk at the caller's
// array of recipient IDs; both must stay alive and unchanged until the transaction has been
// streamed or replayed for the last time, or reset. A transaction read from a stream owns its
// values (pools sized by the group counts) until it is reset or destroyed.
//
// Stream form: per operation a 4-byte code and its body (see DataXact.cpp), then op_End (18).
// Chunks write no code: they become tear-offs of the routing frame, which the Kernel removes
// before the transaction reaches its readers, so readers never see chunk boundaries.
//
// Reading never ends the process: an unknown operation code, a value group larger than the
// bytes left, or a value that does not decode throws (CDataXactStreamException,
// btl::BTLBufferUnderrunException or the value's exception) with the operations read so far
// left in the transaction; a codec's driver then drops the link.
//
// Performance: operations are fixed-size records in blocks of 40960; blocks and the records in
// them are kept across Reset and reused in place, names and texts keeping their storage (up to
// a bound), so building or reading the same shape of transaction again allocates nothing. A
// transaction read from a stream keeps its value pools across Reset as well.
//
// A transaction belongs to one thread; even the const Stream and Apply may not run on two
// threads at once.

#include <PlexaroCore/DataModelException.h>
#include <PlexaroCore/Value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace btl {
class IBTLOutStream;
class IBTLInStream;
}  // namespace btl

namespace nvlipcrt {
class CRoutingFrame;
}

namespace nvldata {

class CPostUser;
class IDataXactApply;

// clang-format off
NVLDATA_DETAIL_EXCEPTION(CDataXactStreamException, CDataModelException, "Malformed data transaction stream")
// clang-format on

class CDataXact {
public:
    // The entity an operation begins, ends or removes (4 bytes on the wire).
    enum Entity : std::uint32_t {
        ent_Data = 0,
        ent_Handler = 1,
        ent_RecordSet = 2,
        ent_FieldDef = 3,
        ent_Record = 4,
        ent_Reserved = 5,  // a level below a record; no operation of the system uses it
    };

    // The operation codes of the stream form.
    enum OpType : std::uint32_t {
        op_None = 0,
        op_BeginAdd = 1,
        op_BeginEditByName = 2,
        op_BeginEditById = 3,
        op_EndEdit = 4,
        op_Remove = 5,
        op_EditPropertyLong = 6,
        op_EditPropertyBool = 7,
        op_EditPropertyString = 8,
        op_EditPropertyArray = 9,  // reserved: never built
        op_EditPropertyNull = 10,
        op_UpdateField = 11,
        op_UpdateFieldPartial = 12,
        op_BeginChunk = 13,
        op_EndChunk = 14,
        op_ReserveValues = 15,
        op_UpdatePostUser = 16,
        op_ResetPostUser = 17,
        op_End = 18,
    };

    static constexpr std::size_t c_opsPerBlock = 40960;

    // The text of an entity in traces: "Data", "Handler", "RecordSet", "FieldDef", "Record",
    // and "Unknown" for anything else.
    static const char* GetEntityName(std::uint32_t entity);

    // An empty transaction with its first block allocated.
    CDataXact();
    CDataXact(const CDataXact&) = delete;
    CDataXact& operator=(const CDataXact&) = delete;
    ~CDataXact();

    // Checks the nesting and makes the entity current. BeginAdd does not close the value group.
    void BeginAdd(Entity entity, const std::string& name);
    void BeginEdit(Entity entity, const std::string& name);
    void BeginEdit(Entity entity, std::int32_t id);
    // Makes the entity's parent current, whatever was current.
    void EndEdit(Entity entity);
    // Neither checks the nesting nor changes the current entity.
    void Remove(Entity entity, const std::string& name);

    void EditProperty(std::uint32_t propertyId, std::int32_t value);
    void EditProperty(std::uint32_t propertyId, bool value);
    void EditProperty(std::uint32_t propertyId, const std::string& value);
    void EditProperty(std::uint32_t propertyId, const char* value);
    // Records nothing: array properties are not carried by data transactions.
    void EditProperty(std::uint32_t propertyId, const std::int32_t* values, std::size_t count);
    void EditPropertyNull(std::uint32_t propertyId);

    // Field IDs and layers are kept in 16 bits each. `value` is referred to, not copied.
    void UpdateField(std::uint64_t fieldId, std::uint64_t layer, const CValue& value);
    // `time`: seconds since 1970 UTC for the value's timestamp, 0 for the time of applying.
    void UpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer, const std::string& text,
                            std::uint64_t offset, std::int64_t time, CValue::EOrigReprHint hint);
    void UpdatePostUser(std::uint64_t fieldId, std::uint64_t layer, const CPostUser& postUser);
    void ResetPostUser(std::uint64_t fieldId, std::uint64_t layer);

    // The operations up to EndChunk reach only the handlers in [first, last) (all recipients
    // of the message when the range is empty). The array is referred to, not copied. Chunks do
    // not nest.
    void BeginChunk(const std::int32_t* first, const std::int32_t* last);
    void EndChunk();

    // Empties the transaction for reuse: blocks and value pools stay allocated (pools beyond a
    // bound go).
    void Reset();
    // Stored operations, op_ReserveValues records included.
    std::uint64_t GetOpsCount() const;

    // Writes the operations and the end code; chunks become tear-offs of `frame`.
    void Stream(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const;
    // Appends the operations read from the stream (callers reset first). See the header
    // comment for failures.
    void Stream(btl::IBTLInStream& in);

    // Replays every operation in order onto the applier (never OnApplyBegin/OnApplyEnd). With
    // skipUnpopulated, field updates whose value is missing or unpopulated are skipped.
    // Applier exceptions pass through.
    void Apply(IDataXactApply* applier, bool skipUnpopulated) const;

private:
    // A fixed-size operation record. a: entity, property ID, field key (fid | layer << 16) or
    // first recipient; b: ID, property value, bool, value pointer, offset, group count, post
    // user address or last recipient; c: time or post user ID; d: hint; text: name, string
    // property or partial text.
    struct COperation {
        OpType type = op_None;
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::uint64_t c = 0;
        std::uint64_t d = 0;
        std::string text;
    };

    // A block holds records up to its high-water mark; the first m_writeUsed records of the
    // write block, and all of every block before it, are in use. Records beyond are kept
    // constructed for reuse.
    using Block = std::vector<COperation>;

    template <class Visit>
    void ForEachOp(Visit&& visit) const {
        for (std::size_t k = 0; k <= m_writeBlock; ++k) {
            const COperation* op = m_blocks[k]->data();
            const COperation* const end = op + (k == m_writeBlock ? m_writeUsed : c_opsPerBlock);
            for (; op != end; ++op) visit(*op);
        }
    }
    void ValidateBeginEdit(Entity entity);
    void CloseValueGroup() { m_openGroup = nullptr; }
    COperation& StoreOp(OpType type, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0,
                        std::uint64_t d = 0) {
        COperation& op = NextSlot();
        op.type = type;
        op.a = a;
        op.b = b;
        op.c = c;
        op.d = d;
        op.text.clear();
        return op;
    }
    COperation& StoreOp(OpType type, std::uint64_t a, const std::string& text);
    // The next free record: a kept one, or a new one within the block's reserve.
    COperation& NextSlot() {
        if (m_writeUsed < m_pWriteBlock->size()) return (*m_pWriteBlock)[m_writeUsed++];
        return NewSlot();
    }
    COperation& NewSlot();
    // Notes a record whose text holds more storage than Reset keeps.
    void NoteText(const COperation& op) {
        if (op.text.capacity() > c_maxKeptText_bytes) m_trimTexts = true;
    }
    static constexpr std::size_t c_maxKeptText_bytes = 256;
    // Gives back the storage of texts beyond c_maxKeptText_bytes.
    void TrimTexts();
    // `bounded`: the count was checked against the bytes the stream still holds.
    void ReserveValues(std::int32_t count, bool bounded);
    CValue* AllocValue();
    void AppendPool(std::size_t count);
    // Makes every pool free for the next read (values and their post-user storage are kept, up
    // to a bound, so that steady reading allocates nothing).
    void RecycleValuePools();
    void ReadOp(btl::IBTLInStream& in, std::uint32_t code);
    // A field update's value (after its code and key), with its record.
    void ReadFieldUpdate(btl::IBTLInStream& in, std::uint64_t key);
    static void WriteOpCode(btl::IBTLOutStream& out, OpType type);
    static std::uint32_t ReadOpCode(btl::IBTLInStream& in);

    std::vector<std::unique_ptr<Block>> m_blocks;
    std::size_t m_writeBlock = 0;
    Block* m_pWriteBlock = nullptr;
    std::size_t m_writeUsed = 0;
    // Some record's text holds more than c_maxKeptText_bytes: Reset gives it back.
    bool m_trimTexts = false;
    // The text of a partial update while the rest of the operation is read.
    std::string m_readText;
    Entity m_current = ent_Data;
    COperation* m_openGroup = nullptr;
    // Value pools of a transaction read from a stream: the first m_poolsUsed are in use, the
    // rest kept from earlier transactions for the next reads.
    struct CValuePool {
        std::unique_ptr<CValue[]> values;
        std::size_t size = 0;
    };
    std::vector<CValuePool> m_pools;
    // The values all kept pools hold, so that a reset need not walk them.
    std::size_t m_keptValues = 0;
    std::size_t m_poolsUsed = 0;
    std::size_t m_reserved = 0;
    std::size_t m_handedOut = 0;
    // Values of the current group still to come beyond the newest pool (a stream that cannot
    // tell its length gets its pool in pieces).
    std::size_t m_pendingValues = 0;
    // The current group's count was checked against the bytes the stream still holds.
    bool m_boundedGroup = false;
};

// The replay target of CDataXact::Apply. Field IDs and layers come as 64-bit numbers.
class IDataXactApply {
public:
    // Brackets a caller may use around a replay; Apply calls neither.
    virtual void OnApplyBegin() {}
    virtual void OnApplyEnd() {}
    virtual void OnBeginAdd(CDataXact::Entity entity, const std::string& name) = 0;
    virtual void OnBeginEditById(CDataXact::Entity entity, std::int32_t id) = 0;
    virtual void OnBeginEditByName(CDataXact::Entity entity, const std::string& name) = 0;
    // Closes the innermost open add or edit.
    virtual void OnEndEdit() = 0;
    // Never called by Apply.
    virtual void OnEditPropertyArray(std::uint32_t propertyId, const std::vector<std::int32_t>&) {}
    virtual void OnEditPropertyString(std::uint32_t propertyId, const std::string& value) = 0;
    virtual void OnEditPropertyBool(std::uint32_t propertyId, bool value) = 0;
    virtual void OnEditPropertyLong(std::uint32_t propertyId, std::int32_t value) = 0;
    virtual void OnEditPropertyNull(std::uint32_t propertyId) = 0;
    virtual void OnRemove(CDataXact::Entity entity, const std::string& name) = 0;
    // `value` may be null only for a damaged operation.
    virtual void OnUpdateField(std::uint64_t fieldId, std::uint64_t layer, const CValue* value) = 0;
    virtual void OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer,
                                      const std::string& text, std::uint64_t offset,
                                      std::int64_t time, CValue::EOrigReprHint hint) = 0;
    virtual void OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer, std::uint32_t address,
                                  std::uint32_t id) = 0;
    virtual void OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) = 0;
    virtual void OnBeginChunk(const std::int32_t* first, const std::int32_t* last) = 0;
    virtual void OnEndChunk() = 0;

protected:
    ~IDataXactApply() = default;
};

// Renders a replay as text: every operation appends to the output string (see DataXact's
// trace text: "<Edit Handler H>", " fid 3 lid 0 = \"1.5\" (ASCII)", "</Handler>" ...).
class ApplyToProto : public IDataXactApply {
public:
    explicit ApplyToProto(std::string& out) : m_out(out) {}

    void OnApplyBegin() override;
    void OnApplyEnd() override;
    void OnBeginAdd(CDataXact::Entity entity, const std::string& name) override;
    void OnBeginEditById(CDataXact::Entity entity, std::int32_t id) override;
    void OnBeginEditByName(CDataXact::Entity entity, const std::string& name) override;
    void OnEndEdit() override;
    void OnEditPropertyArray(std::uint32_t propertyId, const std::vector<std::int32_t>&) override;
    void OnEditPropertyString(std::uint32_t propertyId, const std::string& value) override;
    void OnEditPropertyBool(std::uint32_t propertyId, bool value) override;
    void OnEditPropertyLong(std::uint32_t propertyId, std::int32_t value) override;
    void OnEditPropertyNull(std::uint32_t propertyId) override;
    void OnRemove(CDataXact::Entity entity, const std::string& name) override;
    void OnUpdateField(std::uint64_t fieldId, std::uint64_t layer, const CValue* value) override;
    void OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer, const std::string& text,
                              std::uint64_t offset, std::int64_t time,
                              CValue::EOrigReprHint hint) override;
    void OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer, std::uint32_t address,
                          std::uint32_t id) override;
    void OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) override;
    void OnBeginChunk(const std::int32_t* first, const std::int32_t* last) override;
    void OnEndChunk() override;

private:
    void Open(const char* tag, CDataXact::Entity entity, const std::string& name);

    std::string& m_out;
    std::vector<const char*> m_open;
};

// The trace text of a transaction for logs: "[<ops> entries]" followed by its ApplyToProto
// rendering (with unpopulated values included).
std::string GetXactTraceText(const CDataXact& xact);

// The label of a string's representation hint in traces: " (ASCII)",
// " (QUTEX/ISO 2022 Traditional Chinese)", " (QUTEX/ISO 2022 Japanese)", " (Unicode)", and
// " (unknown ORH)" for any other number.
const char* GetReprHintLabel(std::int32_t hint);

}  // namespace nvldata
