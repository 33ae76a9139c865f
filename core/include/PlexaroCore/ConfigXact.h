#pragma once

// nvlcfg::CConfigXact: a configuration change transaction, the ordered operations of a nested
// walk over a configuration (open a handler by adding or editing it, set its properties, open
// a record set, ..., close what was opened). Transactions carry configurations and their
// changes between processes; a receiver replays one onto an IConfigXactApply.
//
// Recording checks the nesting of BeginAdd/BeginEdit: the entity opened must lie exactly one
// level below the current one (Config 0; Handler 1; RecordSet 2; Source, Field, Record 3;
// SourceMapping 4). A misuse is a programming error: it is logged fatally ("logic error:
// incorrect use of CConfigXact."), which ends the process unless fatal logging is switched
// off (then it is logged as an error and the operation recorded anyway). Property edits
// recorded while nothing is open belong to the configuration root.
//
// Stream form: the operation count (unsigned 64-bit), then each operation: its type byte, then
// for add/edit/remove the entity byte and the name; for property edits the property ID (32
// bits) and the value (int 32 bits, bool 1 byte, text, or an unsigned 64-bit count and 32-bit
// elements); a close is the type byte alone. Counts are checked against the bytes left before
// anything is allocated; a short or damaged stream throws btl::BTLBufferUnderrunException and
// leaves the operations read so far, to be discarded.
//
// A transaction is built by one caller in one pass and not shared between threads.

#include <Brantel/BTLContainers.h>
#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nvlcfg {

enum Entity : std::int32_t {
    Config = 0,
    Handler = 1,
    RecordSet = 2,
    Source = 3,
    Field = 4,
    Record = 5,
    SourceMapping = 6,
};

// The receiver of a replay.
class IConfigXactApply {
public:
    virtual void OnXactBegin() = 0;
    virtual void OnXactEnd() = 0;
    virtual void OnBeginAdd(Entity entity, const std::string& name) = 0;
    virtual void OnBeginEdit(Entity entity, const std::string& name) = 0;
    virtual void OnEndEdit() = 0;
    virtual void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) = 0;
    virtual void OnEditProperty(unsigned int id, const std::string& value) = 0;
    virtual void OnEditProperty(unsigned int id, bool value) = 0;
    virtual void OnEditProperty(unsigned int id, std::int32_t value) = 0;
    virtual void OnEditPropertyNull(unsigned int id) = 0;
    virtual void OnRemove(Entity entity, const std::string& name) = 0;

protected:
    ~IConfigXactApply() = default;
};

class CConfigXact : public btl::IBTLPersist {
public:
    enum EOperationType : std::int32_t {
        OT_BeginAdd = 1,
        OT_BeginEdit = 2,
        OT_EndEdit = 3,
        OT_Remove = 4,
        OT_EditLong = 5,
        OT_EditBool = 6,
        OT_EditString = 7,
        OT_EditArray = 8,
        OT_EditNull = 9,
    };

    class COperation : public btl::IBTLPersist {
    public:
        COperation() = default;
        COperation(std::int32_t type, std::uint32_t argument)
            : m_type(type), m_argument(argument) {}

        std::int32_t GetType() const { return m_type; }
        // The entity (types 1 to 4) or the property ID (types 5 to 9).
        std::uint32_t GetArgument() const { return m_argument; }
        std::int32_t GetLong() const { return m_long; }
        bool GetBool() const { return m_long != 0; }
        const std::vector<std::int32_t>& GetArray() const { return m_array; }
        // The item name (types 1, 2, 4) or the text value (type 7).
        const std::string& GetText() const { return m_text; }

        void Stream(btl::IBTLOutStream& out) const override;
        void Stream(btl::IBTLInStream& in) override;

    private:
        friend class CConfigXact;
        std::int32_t m_type = 0;
        std::uint32_t m_argument = 0;
        std::int32_t m_long = 0;
        std::vector<std::int32_t> m_array;
        std::string m_text;
    };

    using OperationList = btl::BTLList<COperation, btl::Persistent<COperation>>;

    CConfigXact() = default;
    CConfigXact(const CConfigXact&) = delete;
    CConfigXact& operator=(const CConfigXact&) = delete;
    virtual ~CConfigXact() = default;

    void BeginAdd(Entity entity, const std::string& name);
    void BeginEdit(Entity entity, const std::string& name);
    void EndEdit(Entity entity);
    void Remove(Entity entity, const std::string& name);
    void EditProperty(unsigned int id, std::int32_t value);
    void EditProperty(unsigned int id, bool value);
    void EditProperty(unsigned int id, const std::string& value);
    void EditProperty(unsigned int id, const char* value);
    void EditProperty(unsigned int id, const std::int32_t* values, std::size_t count);
    void EditProperty(unsigned int id, const std::vector<std::int32_t>& values);
    void EditPropertyNull(unsigned int id);

    const OperationList& GetOperations() const { return m_operations; }
    std::size_t GetOperationCount() const { return m_operations.size(); }
    Entity GetCurrentEntity() const { return m_current; }

    // Replays every operation between OnXactBegin and OnXactEnd. A std::exception from the
    // applier is logged ("Exception thrown in CConfigXact::Apply() : [...]") and ends the
    // replay; OnXactEnd still follows and Apply does not throw it on.
    void Apply(IConfigXactApply* applier) const;

    // The indented text form; a text of 16000 characters or more is preceded by the line
    // "*** dump may be truncated ***".
    static void ToString(const CConfigXact& xact, std::string& out);

    void Stream(btl::IBTLOutStream& out) const override { m_operations.Stream(out); }
    // Replaces the operations by those read.
    void Stream(btl::IBTLInStream& in) override;

private:
    void ValidateBeginEdit(Entity entity);
    COperation& Append(std::int32_t type, std::uint32_t argument);

    OperationList m_operations;
    Entity m_current = Config;
};

// One archived configuration as listed to the configuration editor: file name and comment.
class CArchiveFile : public btl::IBTLPersist {
public:
    CArchiveFile() = default;
    CArchiveFile(const std::string& fileName, const std::string& comment)
        : m_fileName(fileName), m_comment(comment) {}

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetComment() const { return m_comment; }
    bool operator==(const CArchiveFile& other) const {
        return m_fileName == other.m_fileName && m_comment == other.m_comment;
    }

    void Stream(btl::IBTLOutStream& out) const override { out << m_fileName << m_comment; }
    void Stream(btl::IBTLInStream& in) override { in >> m_fileName >> m_comment; }

private:
    std::string m_fileName;
    std::string m_comment;
};

// The archive list: an unsigned 64-bit count, then each record.
class CArchiveFileList final : public btl::BTLVector<CArchiveFile, btl::Persistent<CArchiveFile>> {
public:
    using BTLVector::BTLVector;
};

}  // namespace nvlcfg
