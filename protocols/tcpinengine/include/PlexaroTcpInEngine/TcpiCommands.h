#pragma once

// The decoded SYNCHRONIZE, FIELD UPDATE and RECORD UPDATE commands, assembled by a conversation
// from the codec's callbacks in body order, and one enumerator base per family. Enumerate walks
// a command in arrival order, checks for every record set that the client may contribute to it
// (CEngine::CanContribute with the conversation's remote address) and calls the derived class
// for each element; the first false ends the walk.
//
// Names and values are byte strings as decoded. Not thread-safe; one conversation owns each.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace tcpi {

class CConversation_v1;

namespace synccommand {

class CRecordSet {
public:
    explicit CRecordSet(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    const std::unordered_set<std::string>& GetRecords() const { return m_records; }
    void AddRecord(const char* name, uint32_t length) { m_records.emplace(name, length); }

private:
    std::string m_name;
    std::unordered_set<std::string> m_records;
};

class CCommand {
public:
    using RecordSets = std::vector<std::unique_ptr<CRecordSet>>;

    void Start(uint32_t messageId, bool requireAck);
    void AddRecordSet(const char* name, uint32_t length);
    // To the last record set; ignored when there is none.
    void AddRecord(const char* name, uint32_t length);
    uint32_t GetMessageId() const { return m_messageId; }
    bool RequireAck() const { return m_requireAck; }
    const RecordSets& GetRecordSets() const { return m_recordSets; }
    void Dump(std::list<std::string>& lines) const;
    void Clear() { m_recordSets.clear(); }

private:
    uint32_t m_messageId = 0;
    bool m_requireAck = false;
    RecordSets m_recordSets;
};

class CEnumerate {
public:
    virtual ~CEnumerate() = default;
    bool Enumerate(const CCommand& command, std::string& error, CConversation_v1& conversation);

protected:
    virtual bool OnRecordSet(const CRecordSet& recordSet, std::string& error,
                             CConversation_v1& conversation) = 0;
};

}  // namespace synccommand

namespace fieldupdatecommand {

class CField {
public:
    explicit CField(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }
    void SetValue(const char* value, uint32_t length) { m_value.assign(value, length); }

private:
    std::string m_name;
    std::string m_value;
};

class CRecord {
public:
    explicit CRecord(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    const std::vector<CField>& GetFields() const { return m_fields; }
    std::vector<CField>& Fields() { return m_fields; }

private:
    std::string m_name;
    std::vector<CField> m_fields;
};

class CRecordSet {
public:
    explicit CRecordSet(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    const std::vector<CRecord>& GetRecords() const { return m_records; }
    std::vector<CRecord>& Records() { return m_records; }

private:
    std::string m_name;
    std::vector<CRecord> m_records;
};

class CCommand {
public:
    using RecordSets = std::vector<CRecordSet>;

    void Start(uint32_t messageId, bool requireAck);
    void AddRecordSet(const char* name, uint32_t length);
    void AddRecord(const char* name, uint32_t length);
    // A field with an empty value on the last record; ignored without one.
    void AddField(const char* name, uint32_t length);
    // Replaces the value of the last field; ignored without one.
    void AddFieldValue(const char* value, uint32_t length);
    uint32_t GetMessageId() const { return m_messageId; }
    bool RequireAck() const { return m_requireAck; }
    const RecordSets& GetRecordSets() const { return m_recordSets; }
    void Dump(std::list<std::string>& lines) const;
    void Clear() { m_recordSets.clear(); }

private:
    uint32_t m_messageId = 0;
    bool m_requireAck = false;
    RecordSets m_recordSets;
};

class CEnumerate {
public:
    virtual ~CEnumerate() = default;
    bool Enumerate(const CCommand& command, std::string& error, CConversation_v1& conversation);

protected:
    virtual bool OnRecordSet(const CRecordSet& recordSet, std::string& error,
                             CConversation_v1& conversation) = 0;
    virtual bool OnRecord(const CRecordSet& recordSet, const CRecord& record, std::string& error,
                          CConversation_v1& conversation) = 0;
    virtual bool OnField(const CRecordSet& recordSet, const CRecord& record, const CField& field,
                         std::string& error, CConversation_v1& conversation) = 0;

private:
    bool Records(const CRecordSet& recordSet, std::string& error, CConversation_v1& conversation);
    bool Fields(const CRecordSet& recordSet, const CRecord& record, std::string& error,
                CConversation_v1& conversation);
};

}  // namespace fieldupdatecommand

namespace recupdatecommand {

class CRecord {
public:
    CRecord(std::string name, bool drop) : m_name(std::move(name)), m_drop(drop) {}
    const std::string& GetName() const { return m_name; }
    bool IsDrop() const { return m_drop; }

private:
    std::string m_name;
    bool m_drop;
};

class CRecordSet {
public:
    explicit CRecordSet(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    const std::vector<CRecord>& GetRecords() const { return m_records; }
    std::vector<CRecord>& Records() { return m_records; }

private:
    std::string m_name;
    std::vector<CRecord> m_records;
};

class CCommand {
public:
    using RecordSets = std::vector<CRecordSet>;

    void Start(uint32_t messageId, bool requireAck);
    void AddRecordSet(const char* name, uint32_t length);
    // Drop when the action byte is 'D', add otherwise.
    void AddRecord(const char* name, uint32_t length, char action);
    uint32_t GetMessageId() const { return m_messageId; }
    bool RequireAck() const { return m_requireAck; }
    const RecordSets& GetRecordSets() const { return m_recordSets; }
    void Dump(std::list<std::string>& lines) const;
    void Clear() { m_recordSets.clear(); }

private:
    uint32_t m_messageId = 0;
    bool m_requireAck = false;
    RecordSets m_recordSets;
};

class CEnumerate {
public:
    virtual ~CEnumerate() = default;
    bool Enumerate(const CCommand& command, std::string& error, CConversation_v1& conversation);

protected:
    virtual bool OnRecordSet(const CRecordSet& recordSet, std::string& error,
                             CConversation_v1& conversation) = 0;
    virtual bool OnRecord(const CRecordSet& recordSet, const CRecord& record, std::string& error,
                          CConversation_v1& conversation) = 0;

private:
    bool Records(const CRecordSet& recordSet, std::string& error, CConversation_v1& conversation);
};

}  // namespace recupdatecommand

}  // namespace tcpi
