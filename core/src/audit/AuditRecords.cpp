#include <PlexaroCore/AuditRecords.h>

namespace nvlaudit {

namespace {

constexpr unsigned char c_bName = 0x01;
constexpr unsigned char c_bNewValue = 0x02;
constexpr unsigned char c_bOldValue = 0x04;
constexpr unsigned char c_bNewSet = 0x10;
constexpr unsigned char c_bOldSet = 0x20;

// The fewest bytes one element of each list takes in a stream.
constexpr std::size_t c_nMinPairBytes = 8;
constexpr std::size_t c_nMinValueBytes = 1;
constexpr std::size_t c_nMinItemBytes = 1 + 4 + 4 + 8;
constexpr std::size_t c_nMinTextBytes = 4;
constexpr std::size_t c_nMinHkValueBytes = 1 + 8;
constexpr std::size_t c_nMinHkItemBytes = 8;

void WritePairs(btl::IBTLOutStream& out, const AuditNameValueList& pairs) {
    out.WriteUInt64(pairs.size());
    for (const auto& [name, value] : pairs) out << name << value;
}

void ReadPairs(btl::IBTLInStream& in, AuditNameValueList& pairs) {
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, c_nMinPairBytes);
    pairs.clear();
    for (std::uint64_t k = 0; k < count; ++k) {
        std::pair<std::string, std::string> pair;
        in >> pair.first >> pair.second;
        pairs.push_back(std::move(pair));
    }
}

// Writes a list of records as a count and each record's own form.
template <class List>
void WriteList(btl::IBTLOutStream& out, const List& list) {
    out.WriteUInt64(list.size());
    for (const auto& element : list) element.Stream(out);
}

// Reads a list, each element into a fresh record.
template <class List>
void ReadList(btl::IBTLInStream& in, List& list, std::size_t minBytes) {
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, minBytes);
    list.clear();
    for (std::uint64_t k = 0; k < count; ++k) {
        typename List::value_type element;
        element.Stream(in);
        list.push_back(std::move(element));
    }
}

const std::string& OrEmpty(const std::optional<std::string>& text) {
    static const std::string empty;
    return text ? *text : empty;
}

}  // namespace

void StreamAuditTime(btl::IBTLOutStream& out, const btl::SYSTEMTIME& t) {
    for (std::uint16_t v : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond,
                            t.wMilliseconds}) {
        out.WriteUShort(v);
    }
}

void StreamAuditTime(btl::IBTLInStream& in, btl::SYSTEMTIME& t) {
    for (std::uint16_t* v : {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute,
                             &t.wSecond, &t.wMilliseconds}) {
        in.ReadUShort(*v);
    }
}

// CAuditValue

void CAuditValue::SetChangeValue(const std::string& name, const std::string& newValue,
                                 const std::string& oldValue) {
    m_name = name;
    m_newValue = newValue;
    m_oldValue = oldValue;
}

void CAuditValue::SetChangeValueSet(const AuditNameValueList& oldSet,
                                    const AuditNameValueList& newSet) {
    m_oldSet = oldSet;
    m_newSet = newSet;
}

void CAuditValue::ReplayEvents(IAuditConfigChangeItem* target) const {
    if (m_name) target->AddChangeValue(*m_name, OrEmpty(m_newValue), OrEmpty(m_oldValue));
    if (m_oldSet || m_newSet) {
        target->AddChangeValueSet(m_oldSet ? *m_oldSet : AuditNameValueList(),
                                  m_newSet ? *m_newSet : AuditNameValueList());
    }
}

void CAuditValue::Stream(btl::IBTLOutStream& out) const {
    unsigned char flags = 0;
    if (m_name) flags |= c_bName;
    if (m_newValue) flags |= c_bNewValue;
    if (m_oldValue) flags |= c_bOldValue;
    if (m_newSet) flags |= c_bNewSet;
    if (m_oldSet) flags |= c_bOldSet;
    out.WriteUChar(flags);
    if (m_name) out << *m_name;
    if (m_newValue) out << *m_newValue;
    if (m_oldValue) out << *m_oldValue;
    if (m_newSet) WritePairs(out, *m_newSet);
    if (m_oldSet) WritePairs(out, *m_oldSet);
}

void CAuditValue::Stream(btl::IBTLInStream& in) {
    unsigned char flags = 0;
    in.ReadUChar(flags);
    auto readText = [&](unsigned char bit, std::optional<std::string>& part) {
        part.reset();
        if ((flags & bit) == 0) return;
        std::string text;
        in >> text;
        part = std::move(text);
    };
    auto readSet = [&](unsigned char bit, std::optional<AuditNameValueList>& part) {
        part.reset();
        if ((flags & bit) == 0) return;
        AuditNameValueList pairs;
        ReadPairs(in, pairs);
        part = std::move(pairs);
    };
    readText(c_bName, m_name);
    readText(c_bNewValue, m_newValue);
    readText(c_bOldValue, m_oldValue);
    readSet(c_bNewSet, m_newSet);
    readSet(c_bOldSet, m_oldSet);
}

// CAuditConfigChangeItem

void CAuditConfigChangeItem::SetIdentification(const std::string& subject, const std::string& path,
                                               EConfigChangeItemType type) {
    m_subject = subject;
    m_path = path;
    m_type = type;
}

void CAuditConfigChangeItem::AddChangeValue(const std::string& name, const std::string& newValue,
                                            const std::string& oldValue) {
    m_values.emplace_back();
    m_values.back().SetChangeValue(name, newValue, oldValue);
}

void CAuditConfigChangeItem::AddChangeValueSet(const AuditNameValueList& oldValues,
                                               const AuditNameValueList& newValues) {
    m_values.emplace_back();
    m_values.back().SetChangeValueSet(oldValues, newValues);
}

void CAuditConfigChangeItem::ReplayEvents(IAuditConfigChangeItem* target) const {
    target->SetIdentification(m_subject, m_path, m_type);
    for (const CAuditValue& value : m_values) value.ReplayEvents(target);
}

void CAuditConfigChangeItem::Stream(btl::IBTLOutStream& out) const {
    out.WriteUChar(static_cast<unsigned char>(m_type));
    out << m_subject << m_path;
    WriteList(out, m_values);
}

void CAuditConfigChangeItem::Stream(btl::IBTLInStream& in) {
    unsigned char type = 0;
    in.ReadUChar(type);
    m_type = static_cast<EConfigChangeItemType>(type);
    in >> m_subject >> m_path;
    ReadList(in, m_values, c_nMinValueBytes);
}

// Handler and Kernel records

void CAuditHandlerAndKernelValue::ReplayEvents(IAuditConfigChangeItem* target) const {
    for (const std::string& text : m_texts) target->AddAuditValue(text);
}

void CAuditHandlerAndKernelValue::Stream(btl::IBTLOutStream& out) const {
    out.WriteUChar(0);
    out.WriteUInt64(m_texts.size());
    for (const std::string& text : m_texts) out << text;
}

void CAuditHandlerAndKernelValue::Stream(btl::IBTLInStream& in) {
    unsigned char ignored = 0;
    in.ReadUChar(ignored);
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, c_nMinTextBytes);
    m_texts.clear();
    for (std::uint64_t k = 0; k < count; ++k) {
        std::string text;
        in >> text;
        m_texts.push_back(std::move(text));
    }
}

void CAuditHandlerAndKernelItem::AddAuditValue(const std::string& text) {
    m_values.emplace_back();
    m_values.back().SetAuditValue(text);
}

void CAuditHandlerAndKernelItem::ReplayEvents(IAuditConfigChangeItem* target) const {
    for (const CAuditHandlerAndKernelValue& value : m_values) value.ReplayEvents(target);
}

void CAuditHandlerAndKernelItem::Stream(btl::IBTLOutStream& out) const {
    WriteList(out, m_values);
}

void CAuditHandlerAndKernelItem::Stream(btl::IBTLInStream& in) {
    ReadList(in, m_values, c_nMinHkValueBytes);
}

// Change logs

void CAuditChangeLog::StreamHeader(btl::IBTLOutStream& out) const {
    out.WriteUChar(static_cast<unsigned char>(m_type));
    StreamAuditTime(out, m_time);
    out << m_user;
}

void CAuditChangeLog::StreamHeader(btl::IBTLInStream& in) {
    unsigned char type = 0;
    in.ReadUChar(type);
    m_type = static_cast<EConfigChangeType>(type);
    StreamAuditTime(in, m_time);
    in >> m_user;
}

IAuditConfigChangeItem* CAuditConfigChangeLog::AddChangeItemImpl() {
    m_items.emplace_back();
    return &m_items.back();
}

void CAuditConfigChangeLog::ReplayEvents(IAuditConfigChangeLog* target) const {
    for (const CAuditConfigChangeItem& item : m_items) item.ReplayEvents(target->AddChangeItem());
}

void CAuditConfigChangeLog::Stream(btl::IBTLOutStream& out) const {
    StreamHeader(out);
    WriteList(out, m_items);
}

void CAuditConfigChangeLog::Stream(btl::IBTLInStream& in) {
    StreamHeader(in);
    ReadList(in, m_items, c_nMinItemBytes);
}

IAuditConfigChangeItem* CAuditHandlerAndKernelLog::AddChangeItemImpl() {
    m_items.emplace_back();
    return &m_items.back();
}

void CAuditHandlerAndKernelLog::ReplayEvents(IAuditConfigChangeLog* target) const {
    for (const CAuditHandlerAndKernelItem& item : m_items) {
        item.ReplayEvents(target->AddChangeItem());
    }
}

void CAuditHandlerAndKernelLog::Stream(btl::IBTLOutStream& out) const {
    StreamHeader(out);
    WriteList(out, m_items);
}

void CAuditHandlerAndKernelLog::Stream(btl::IBTLInStream& in) {
    StreamHeader(in);
    ReadList(in, m_items, c_nMinHkItemBytes);
}

}  // namespace nvlaudit
