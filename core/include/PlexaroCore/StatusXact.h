#pragma once

// nvlstatus::CStatusXact: a change of a status tree as it travels between processes, an ordered
// list of operations (add, edit, remove, remove from group, chunk markers), with its stream form,
// its replay onto an nvlstatus::IStatusXactApply and its text form for protocol logs.
//
// Stream form, per operation: the kind (4 bytes); for kinds 1 to 13 the item type and position
// (4 bytes each); then the kind's fields:
//   1 begin add     CStatusAdd: identity flag (1 byte, 1 when the path is empty), metadata ID
//                   (2), control ID (2), then the numeric ID (4) or the path
//   2, 4            nothing
//   3 begin edit, 5 remove   the path: count (8) and indices (8 each)
//   6 remove from group      the path, then the group's path
//   7 bool (1)  8 int (4)  9 float as a double (8)  10 time (8)  11 unsigned short (2)
//   12 string (4-byte length and bytes)  13 unsigned long (4)
//   14 begin chunk  a tear-off of the enclosing message's routing frame for the recipients
//   15 end chunk    the tear-off's end
// and after the last operation the end marker 16 (4 bytes): an empty transaction is 10 00 00 00.
//
// Reading accepts kinds 1 to 13 and the end marker. Any other kind (chunk markers included,
// which only the routing layer takes apart) is a malformed transaction: an error line, then
// CStatusXactStreamException; a short body throws btl::BTLBufferUnderrunException. Counts and
// lengths are checked against the bytes left before anything is allocated. The link's driver
// drops a link whose message throws; the process goes on.
//
// A transaction is built and streamed on one thread. Clear keeps the records' storage, so a
// transaction reused for each send allocates nothing once it has grown.

#include <PlexaroCore/HierarchyItem.h>
#include <PlexaroCore/StatusDataItem.h>

#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nvlipcrt {
class CRoutingFrame;
}

namespace nvlstatus {

// The identity of an added item: its path when that is not empty, else its numeric ID.
class CStatusAdd : public btl::IBTLPersist {
public:
    CStatusAdd() = default;
    CStatusAdd(std::uint16_t metadataId, std::uint16_t controlId, std::uint32_t numericId)
        : m_metadataId(metadataId), m_controlId(controlId), m_numericId(numericId) {}
    CStatusAdd(std::uint16_t metadataId, std::uint16_t controlId, const HierarchyItemID& path)
        : m_metadataId(metadataId), m_controlId(controlId), m_path(path) {}
    CStatusAdd(const CStatusAdd&) = default;
    CStatusAdd& operator=(const CStatusAdd&) = default;
    ~CStatusAdd() = default;

    std::uint16_t GetMetadataID() const { return m_metadataId; }
    std::uint16_t GetControlID() const { return m_controlId; }
    const HierarchyItemID& GetPath() const { return m_path; }
    HierarchyItemID& GetPath() { return m_path; }
    std::uint32_t GetNumericID() const { return m_numericId; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    bool operator==(const CStatusAdd& other) const = default;

private:
    std::uint16_t m_metadataId = 0;
    std::uint16_t m_controlId = 0;
    HierarchyItemID m_path;
    std::uint32_t m_numericId = 0;
};

// The replay target of a status transaction.
class IStatusXactApply {
public:
    virtual void OnBeginXact() = 0;
    virtual void OnEndXact() = 0;
    virtual void OnBeginAdd(EStatusItemType type, EHierarchyPosition position, CStatusAdd& add) = 0;
    virtual void OnEndAdd(EStatusItemType type, EHierarchyPosition position) = 0;
    virtual void OnBeginEdit(EStatusItemType type, EHierarchyPosition position,
                             HierarchyItemID& path) = 0;
    virtual void OnEndEdit(EStatusItemType type, EHierarchyPosition position) = 0;
    virtual void OnEditStatusData(std::uint32_t value) = 0;
    virtual void OnEditStatusData(const std::string& value) = 0;
    virtual void OnEditStatusData(std::int64_t value) = 0;
    virtual void OnEditStatusData(float value) = 0;
    virtual void OnEditStatusData(std::int32_t value) = 0;
    virtual void OnEditStatusData(bool value) = 0;
    virtual void OnRemove(HierarchyItemID& path) = 0;
    virtual void OnRemoveFromGroup(HierarchyItemID& item, HierarchyItemID& group) = 0;

protected:
    ~IStatusXactApply() = default;
};

// A status transaction that does not decode.
class CStatusXactStreamException : public CStatusModelException {
public:
    explicit CStatusXactStreamException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A begin add that the applier cannot carry out (raised by appliers, caught by Apply).
class CStatusInvalidAddMsgException : public CStatusModelException {
public:
    const char* what() const noexcept override { return "Invalid status add message"; }
};

// A begin or end edit whose item does not match (raised by the applier).
class CStatusEditFailureException : public CStatusModelException {
public:
    const char* what() const noexcept override { return "Failed to edit status data item"; }
};

class CStatusXact {
public:
    enum EOpKind : std::uint32_t {
        op_BeginAdd = 1,
        op_EndAdd = 2,
        op_BeginEdit = 3,
        op_EndEdit = 4,
        op_Remove = 5,
        op_RemoveFromGroup = 6,
        op_EditBool = 7,
        op_EditInt = 8,
        op_EditFloat = 9,
        op_EditTime = 10,
        op_EditUShort = 11,
        op_EditString = 12,
        op_EditULong = 13,
        op_BeginChunk = 14,
        op_EndChunk = 15,
        op_EndOfXact = 16,
    };

    CStatusXact() = default;
    CStatusXact(const CStatusXact& other);
    CStatusXact& operator=(const CStatusXact& other);
    ~CStatusXact() = default;

    void BeginAdd(EStatusItemType type, EHierarchyPosition position, const CStatusAdd& add);
    void EndAdd(EStatusItemType type, EHierarchyPosition position);
    void BeginEdit(EStatusItemType type, EHierarchyPosition position, const HierarchyItemID& path);
    // The numeric ID stays in this object: the stream carries an empty path.
    void BeginEdit(EStatusItemType type, EHierarchyPosition position, std::uint32_t id);
    void EndEdit(EStatusItemType type, EHierarchyPosition position);
    void EditStatusData(bool value);
    void EditStatusData(std::int32_t value);
    void EditStatusData(float value);
    void EditStatusData(std::int64_t value);
    void EditStatusData(std::uint16_t value);
    void EditStatusData(const std::string& value);
    void EditStatusData(std::uint32_t value);
    void Remove(const HierarchyItemID& path);
    void Remove(std::uint32_t id);
    void RemoveFromGroup(const HierarchyItemID& path, const HierarchyItemID& groupPath);
    // The recipients [first, last) are copied.
    void BeginChunk(const std::int32_t* first, const std::int32_t* last);
    void EndChunk();

    // Drops every operation, keeping the storage for reuse.
    void Clear() { m_count = 0; }
    std::size_t GetOpCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Writes the operations and the end marker; chunks become tear-offs of `frame`, the frame
    // the enclosing message opened.
    void Stream(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const;
    // Reads a transaction and appends its operations.
    void Stream(btl::IBTLInStream& in);
    // OnBeginXact, each operation in order (chunk markers skipped), OnEndXact. A
    // CStatusInvalidAddMsgException from a begin or end add or a CStatusEditFailureException
    // from a begin edit is logged and the replay goes on; other exceptions leave Apply.
    void Apply(IStatusXactApply* target) const;

    // The text form; led by "*** dump may be truncated ***\n" when 16000 characters or longer.
    static void ToString(const CStatusXact& xact, std::string& text);

private:
    struct Record {
        std::uint32_t kind = 0;
        std::uint32_t itemType = 0;
        std::uint32_t position = 0;
        union {
            bool b;
            std::int32_t i;
            float f;
            std::int64_t t;
            std::uint16_t us;
            std::uint32_t ul;
        } value{};
        CStatusAdd add;
        std::string text;
        HierarchyItemID path;
        HierarchyItemID groupPath;
        std::vector<std::int32_t> recipients;
    };

    Record& Append(std::uint32_t kind, std::uint32_t itemType = 0, std::uint32_t position = 0);
    void ReadRecord(btl::IBTLInStream& in, std::uint32_t kind);

    // Records [0, m_count) are the transaction; later ones are kept storage.
    std::vector<Record> m_records;
    std::size_t m_count = 0;
};

// Streams a path element by element: count (8 bytes), then each index (8 bytes). Reading checks
// the count against the bytes left first.
void WritePath(btl::IBTLOutStream& out, const HierarchyItemID& path);
void ReadPath(btl::IBTLInStream& in, HierarchyItemID& path);

}  // namespace nvlstatus
