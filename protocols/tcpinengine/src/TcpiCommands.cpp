#include "PlexaroTcpInEngine/TcpiCommands.h"

#include "Brantel/BTLStringUtils.h"
#include "PlexaroTcpInEngine/TcpiConversation.h"
#include "PlexaroTcpInEngine/TcpiEngine.h"

namespace tcpi {

namespace {

// Whether the conversation's client may contribute to the record set; fills `error` if not.
bool MayContribute(const char* family, const std::string& recordSet, std::string& error,
                   CConversation_v1& conversation) {
    const std::string& address = conversation.GetRemoteIPAddress();
    if (conversation.GetEngine().CanContribute(address, recordSet)) return true;
    error = std::string("(") + family + ") IP address [" + address +
            "] cannot contribute to RecordSet [" + recordSet + "].";
    return false;
}

}  // namespace

namespace synccommand {

void CCommand::Start(uint32_t messageId, bool requireAck) {
    m_recordSets.clear();
    m_messageId = messageId;
    m_requireAck = requireAck;
}

void CCommand::AddRecordSet(const char* name, uint32_t length) {
    m_recordSets.push_back(std::make_unique<CRecordSet>(std::string(name, length)));
}

void CCommand::AddRecord(const char* name, uint32_t length) {
    if (!m_recordSets.empty()) m_recordSets.back()->AddRecord(name, length);
}

void CCommand::Dump(std::list<std::string>& lines) const {
    lines.emplace_back("SYNCHRONIZE COMMAND:");
    for (const auto& set : m_recordSets) {
        lines.push_back(" TMPL  " + set->GetName());
        for (const auto& record : set->GetRecords()) lines.push_back("   REC " + record);
    }
}

bool CEnumerate::Enumerate(const CCommand& command, std::string& error,
                           CConversation_v1& conversation) {
    for (const auto& set : command.GetRecordSets()) {
        if (!MayContribute("Synchronize", set->GetName(), error, conversation)) return false;
        if (!OnRecordSet(*set, error, conversation)) return false;
    }
    return true;
}

}  // namespace synccommand

namespace fieldupdatecommand {

void CCommand::Start(uint32_t messageId, bool requireAck) {
    m_recordSets.clear();
    m_messageId = messageId;
    m_requireAck = requireAck;
}

void CCommand::AddRecordSet(const char* name, uint32_t length) {
    m_recordSets.emplace_back(std::string(name, length));
}

void CCommand::AddRecord(const char* name, uint32_t length) {
    if (!m_recordSets.empty()) m_recordSets.back().Records().emplace_back(std::string(name, length));
}

void CCommand::AddField(const char* name, uint32_t length) {
    if (m_recordSets.empty() || m_recordSets.back().Records().empty()) return;
    m_recordSets.back().Records().back().Fields().emplace_back(std::string(name, length));
}

void CCommand::AddFieldValue(const char* value, uint32_t length) {
    if (m_recordSets.empty() || m_recordSets.back().Records().empty()) return;
    auto& fields = m_recordSets.back().Records().back().Fields();
    if (!fields.empty()) fields.back().SetValue(value, length);
}

void CCommand::Dump(std::list<std::string>& lines) const {
    lines.emplace_back("FIELD UPDATE COMMAND:");
    for (const auto& set : m_recordSets) {
        lines.push_back(" TMPL  " + set.GetName());
        for (const auto& record : set.GetRecords()) {
            lines.push_back("   REC " + record.GetName());
            for (const auto& field : record.GetFields()) {
                lines.push_back("     FIELD " + field.GetName() + "  VALUE[" + field.GetValue() +
                                "]");
            }
        }
    }
}

bool CEnumerate::Enumerate(const CCommand& command, std::string& error,
                           CConversation_v1& conversation) {
    for (const auto& set : command.GetRecordSets()) {
        if (!MayContribute("Field Update", set.GetName(), error, conversation)) return false;
        if (!OnRecordSet(set, error, conversation)) return false;
        if (!Records(set, error, conversation)) return false;
    }
    return true;
}

bool CEnumerate::Records(const CRecordSet& recordSet, std::string& error,
                         CConversation_v1& conversation) {
    for (const auto& record : recordSet.GetRecords()) {
        if (!OnRecord(recordSet, record, error, conversation)) return false;
        if (!Fields(recordSet, record, error, conversation)) return false;
    }
    return true;
}

bool CEnumerate::Fields(const CRecordSet& recordSet, const CRecord& record, std::string& error,
                        CConversation_v1& conversation) {
    for (const auto& field : record.GetFields()) {
        if (!OnField(recordSet, record, field, error, conversation)) return false;
    }
    return true;
}

}  // namespace fieldupdatecommand

namespace recupdatecommand {

void CCommand::Start(uint32_t messageId, bool requireAck) {
    m_recordSets.clear();
    m_messageId = messageId;
    m_requireAck = requireAck;
}

void CCommand::AddRecordSet(const char* name, uint32_t length) {
    m_recordSets.emplace_back(std::string(name, length));
}

void CCommand::AddRecord(const char* name, uint32_t length, char action) {
    if (m_recordSets.empty()) return;
    m_recordSets.back().Records().emplace_back(std::string(name, length), action == 'D');
}

void CCommand::Dump(std::list<std::string>& lines) const {
    lines.emplace_back("RECORD UPDATE COMMAND:");
    for (const auto& set : m_recordSets) {
        lines.push_back(" TMPL  " + set.GetName());
        for (const auto& record : set.GetRecords()) {
            lines.push_back(std::string("   ") + (record.IsDrop() ? "DROP" : "ADD ") + " REC " +
                            record.GetName());
        }
    }
}

bool CEnumerate::Enumerate(const CCommand& command, std::string& error,
                           CConversation_v1& conversation) {
    for (const auto& set : command.GetRecordSets()) {
        if (!MayContribute("Record Update", set.GetName(), error, conversation)) return false;
        if (!OnRecordSet(set, error, conversation)) return false;
        if (!Records(set, error, conversation)) return false;
    }
    return true;
}

bool CEnumerate::Records(const CRecordSet& recordSet, std::string& error,
                         CConversation_v1& conversation) {
    for (const auto& record : recordSet.GetRecords()) {
        if (!OnRecord(recordSet, record, error, conversation)) return false;
    }
    return true;
}

}  // namespace recupdatecommand

}  // namespace tcpi
