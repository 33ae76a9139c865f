#pragma once

// The records of a configuration audit event: values, change items and the two change logs
// (configuration changes; the handler and Kernel features that run). Each record streams
// itself and replays its content onto the filling interfaces (AuditInterfaces.h).
//
// Stream forms (little-endian; a text is a 32-bit length and its bytes; a list an unsigned
// 64-bit count and its elements):
//   value        flags byte (bit 0 name, 1 new value, 2 old value, 4 new set, 5 old set), then
//                the parts present in that order; a set is a list of (name, value) text pairs
//   change item  item type byte, subject, path, list of values
//   H&K value    a zero byte, then a list of texts
//   H&K item     list of H&K values
//   change log   change type byte, time (eight unsigned 16-bit numbers), user, list of items
// Reading fills each list element from a fresh record; counts are checked against the bytes
// left before anything is allocated, and a short stream throws btl::BTLBufferUnderrunException
// (the record is then incomplete and is to be discarded). One thread only.

#include <PlexaroCore/AuditInterfaces.h>

#include <Brantel/BTLException.h>
#include <Brantel/BTLPersist.h>

#include <list>
#include <optional>
#include <string>

namespace nvlaudit {

// An audit record that cannot be written or read as it stands.
class CAuditStreamException : public btl::BTLException {
public:
    explicit CAuditStreamException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CAuditValue : public btl::IBTLPersist {
public:
    CAuditValue() = default;
    CAuditValue(const CAuditValue&) = default;
    CAuditValue& operator=(const CAuditValue&) = default;
    virtual ~CAuditValue() = default;

    void SetChangeValue(const std::string& name, const std::string& newValue,
                        const std::string& oldValue);
    void SetChangeValueSet(const AuditNameValueList& oldSet, const AuditNameValueList& newSet);
    void ReplayEvents(IAuditConfigChangeItem* target) const;

    const std::optional<std::string>& GetName() const { return m_name; }
    const std::optional<std::string>& GetNewValue() const { return m_newValue; }
    const std::optional<std::string>& GetOldValue() const { return m_oldValue; }
    const std::optional<AuditNameValueList>& GetNewSet() const { return m_newSet; }
    const std::optional<AuditNameValueList>& GetOldSet() const { return m_oldSet; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    std::optional<std::string> m_name;
    std::optional<std::string> m_newValue;
    std::optional<std::string> m_oldValue;
    std::optional<AuditNameValueList> m_oldSet;
    std::optional<AuditNameValueList> m_newSet;
};

class CAuditConfigChangeItem : public IAuditConfigChangeItem, public btl::IBTLPersist {
public:
    CAuditConfigChangeItem() = default;
    CAuditConfigChangeItem(const CAuditConfigChangeItem&) = default;
    CAuditConfigChangeItem& operator=(const CAuditConfigChangeItem&) = default;

    void SetIdentification(const std::string& subject, const std::string& path,
                           EConfigChangeItemType type) override;
    void AddChangeValue(const std::string& name, const std::string& newValue,
                        const std::string& oldValue) override;
    void AddChangeValueSet(const AuditNameValueList& oldValues,
                           const AuditNameValueList& newValues) override;
    void AddAuditValue(const std::string&) override {}
    void EndChangeItem() override {}
    void ReplayEvents(IAuditConfigChangeItem* target) const;

    const std::string& GetSubject() const { return m_subject; }
    const std::string& GetPath() const { return m_path; }
    EConfigChangeItemType GetType() const { return m_type; }
    const std::list<CAuditValue>& GetValues() const { return m_values; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    std::string m_subject;
    std::string m_path;
    EConfigChangeItemType m_type = Added;
    std::list<CAuditValue> m_values;
};

class CAuditHandlerAndKernelValue : public btl::IBTLPersist {
public:
    void SetAuditValue(const std::string& text) { m_texts.push_back(text); }
    void ReplayEvents(IAuditConfigChangeItem* target) const;
    const std::list<std::string>& GetTexts() const { return m_texts; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    std::list<std::string> m_texts;
};

class CAuditHandlerAndKernelItem : public IAuditConfigChangeItem, public btl::IBTLPersist {
public:
    void SetIdentification(const std::string&, const std::string&, EConfigChangeItemType) override {
    }
    void AddChangeValue(const std::string&, const std::string&, const std::string&) override {}
    void AddChangeValueSet(const AuditNameValueList&, const AuditNameValueList&) override {}
    // Appends a value holding that one text.
    void AddAuditValue(const std::string& text) override;
    void EndChangeItem() override {}
    void ReplayEvents(IAuditConfigChangeItem* target) const;
    const std::list<CAuditHandlerAndKernelValue>& GetValues() const { return m_values; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    std::list<CAuditHandlerAndKernelValue> m_values;
};

// The base of the two change logs: change type, user and time of the event.
class CAuditChangeLog : public IAuditConfigChangeLog, public btl::IBTLPersist {
public:
    using EConfigChangeType = CAuditChangeTypes::EConfigChangeType;

    EConfigChangeType GetType() const { return m_type; }
    const std::string& GetUser() const { return m_user; }
    const btl::SYSTEMTIME& GetAuditTime() const { return m_time; }

    // Replays every item onto the target log: AddChangeItem, then the item's content.
    virtual void ReplayEvents(IAuditConfigChangeLog* target) const = 0;

protected:
    CAuditChangeLog() = default;
    CAuditChangeLog(EConfigChangeType type, const std::string& user, const btl::SYSTEMTIME& time)
        : m_type(type), m_user(user), m_time(time) {}
    void EndChangeLogImpl() override {}
    void StreamHeader(btl::IBTLOutStream& out) const;
    void StreamHeader(btl::IBTLInStream& in);

private:
    EConfigChangeType m_type = CAuditChangeTypes::DynamicConfig;
    std::string m_user;
    btl::SYSTEMTIME m_time{};
};

class CAuditConfigChangeLog final : public CAuditChangeLog {
public:
    CAuditConfigChangeLog() = default;
    CAuditConfigChangeLog(EConfigChangeType type, const std::string& user,
                          const btl::SYSTEMTIME& time)
        : CAuditChangeLog(type, user, time) {}

    const std::list<CAuditConfigChangeItem>& GetItems() const { return m_items; }
    void ReplayEvents(IAuditConfigChangeLog* target) const override;
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

protected:
    IAuditConfigChangeItem* AddChangeItemImpl() override;

private:
    std::list<CAuditConfigChangeItem> m_items;
};

class CAuditHandlerAndKernelLog final : public CAuditChangeLog {
public:
    CAuditHandlerAndKernelLog() = default;
    CAuditHandlerAndKernelLog(EConfigChangeType type, const std::string& user,
                              const btl::SYSTEMTIME& time)
        : CAuditChangeLog(type, user, time) {}

    const std::list<CAuditHandlerAndKernelItem>& GetItems() const { return m_items; }
    void ReplayEvents(IAuditConfigChangeLog* target) const override;
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

protected:
    IAuditConfigChangeItem* AddChangeItemImpl() override;

private:
    std::list<CAuditHandlerAndKernelItem> m_items;
};

// Writes and reads a SYSTEMTIME as eight unsigned 16-bit numbers.
void StreamAuditTime(btl::IBTLOutStream& out, const btl::SYSTEMTIME& time);
void StreamAuditTime(btl::IBTLInStream& in, btl::SYSTEMTIME& time);

}  // namespace nvlaudit
