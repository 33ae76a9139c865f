#include "ConfigAudit/AuditTextWriter.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>

#include <cerrno>
#include <cstring>

#include "AuditFolder.h"

CTextFileWriter::CTextFileWriter(std::int32_t keepOpenMode, const std::string& fileName)
    : m_fileName(fileName.empty() ? c_defaultFileName : fileName), m_keepOpenMode(keepOpenMode) {}

CTextFileWriter::~CTextFileWriter() {
    Close();
}

bool CTextFileWriter::Open() {
    std::string folder;
    if (!auditsrv::EnsureAuditFolder(folder)) return false;
    m_fullPath = folder + m_fileName;
    if (m_out.is_open()) m_out.close();
    m_out.clear();
    const std::ios::openmode mode = m_keepOpenMode == 0
                                        ? std::ios::out | std::ios::app | std::ios::ate
                                        : std::ios::out | std::ios::trunc;
    m_out.open(m_fullPath, mode | std::ios::binary);
    if (!m_out.is_open()) {
        btl::LogErr("Unable to open audit file [%s] - %s", m_fullPath.c_str(),
                    std::strerror(errno));
        return false;
    }
    m_writeFailureLogged = false;
    return true;
}

void CTextFileWriter::Close() {
    if (!m_out.is_open()) return;
    m_out.close();
    if (m_out.fail() && !m_writeFailureLogged) {
        btl::LogErr("Unable to write audit file [%s]", m_fullPath.c_str());
    }
    m_out.clear();
}

void CTextFileWriter::WriteLine(const std::string& text) {
    if (!m_out.is_open()) return;  // the open failure has been logged
    m_out << m_linePrefix << text;
    if (m_out.fail() && !m_writeFailureLogged) {
        m_writeFailureLogged = true;
        btl::LogErr("Unable to write audit file [%s]", m_fullPath.c_str());
    }
}

CAuditTextWriter::CAuditTextWriter(std::int32_t keepOpenMode, const std::string& fileName,
                                   std::string* stringTarget)
    : CTextFileWriter(keepOpenMode, fileName), m_stringTarget(stringTarget) {}

CAuditTextWriter::~CAuditTextWriter() = default;

const char* CAuditTextWriter::GetActionText(EConfigChangeType type) {
    switch (type) {
        case DynamicConfig:
            return "Dynamic Configuration Event";
        case NewConfig:
            return "New Configuration Event";
        case DynamicConfigFailed:
            return "Dynamic Configuration Failed";
        case CancelScheduledDynamicConfig:
            return "Cancel Scheduled Dynamic Configuration";
        case DynamicConfigVersionMismatch:
            return "Dynamic Configuration Mismatched Version Failure";
        case HandlerCommand:
            return "Handler Command";
        case HandlerRestart:
            return "Handler Restart";
        case KernelCommand:
            return "Kernel Command";
        case HandlerAndKernelFeatures:
            return "Audit Handlers and Kernel features";
    }
    return "Unknown";
}

const char* CAuditTextWriter::GetChangeKindText(
    IAuditConfigChangeItem::EConfigChangeItemType type) {
    switch (type) {
        case IAuditConfigChangeItem::Added:
            return "Added";
        case IAuditConfigChangeItem::Removed:
            return "Removed";
        case IAuditConfigChangeItem::Renamed:
            return "Renamed";
        case IAuditConfigChangeItem::Edited:
            return "Edited";
    }
    return "Unknown";
}

void CAuditTextWriter::BeginFileEvent(EConfigChangeType type, const std::string& user,
                                      const btl::SYSTEMTIME& time) {
    if (m_keepOpenMode == 0) Open();
    m_fileEventOpen = true;
    btl::FormatString(m_linePrefix, "\n%02d:%02d:%02d.%03d\t%02d/%02d/%02d\t", time.wHour,
                      time.wMinute, time.wSecond, time.wMilliseconds, time.wDay, time.wMonth,
                      time.wYear);
    std::string header;
    btl::FormatString(header, "Audit Event : ( User : %s , Action: %s )", user.c_str(),
                      GetActionText(type));
    WriteLine(header);
}

IAuditConfigChangeLog* CAuditTextWriter::CreateAuditChangeLogImpl(EConfigChangeType type,
                                                                  const std::string& user,
                                                                  const btl::SYSTEMTIME& time) {
    if (type == HandlerAndKernelFeatures) {
        BeginFileEvent(type, user, time);
        return &m_handlerAndKernelLog;
    }
    if (m_stringTarget == nullptr) BeginFileEvent(type, user, time);
    return &m_changeLog;
}

IAuditCommandLog* CAuditTextWriter::CreateAuditCommandLogImpl(EConfigChangeType type,
                                                              const std::string& user,
                                                              const btl::SYSTEMTIME& time) {
    BeginFileEvent(type, user, time);
    return &m_commandLog;
}

void CAuditTextWriter::CloseChangeLogImpl() {
    if (!m_fileEventOpen) return;  // string mode: no end line
    m_fileEventOpen = false;
    WriteLine("End of Audit Event\n");
    if (m_keepOpenMode == 0) Close();
}

void CAuditTextWriter::CAuditConfigChangeLog::Line(const std::string& text) {
    if (m_writer.m_stringTarget != nullptr) {
        m_writer.m_stringTarget->append("\n").append(text);
    } else {
        m_writer.WriteLine(text);
    }
}

void CAuditTextWriter::CAuditConfigChangeLog::SetIdentification(const std::string& subject,
                                                                const std::string& path,
                                                                EConfigChangeItemType type) {
    Line(subject + " at " + path + " " + GetChangeKindText(type));
}

void CAuditTextWriter::CAuditConfigChangeLog::AddChangeValue(const std::string& name,
                                                             const std::string& newValue,
                                                             const std::string& oldValue) {
    std::string text = "\t" + name + " set to " + newValue;
    if (!oldValue.empty()) text += " from " + oldValue;
    Line(text);
}

void CAuditTextWriter::CAuditConfigChangeLog::AddChangeValueSet(
    const AuditNameValueList& oldValues, const AuditNameValueList& newValues) {
    if (!oldValues.empty()) {
        Line("\t\tValue set changed from");
        for (const auto& [name, value] : oldValues) Line("\t\t\t" + name + " : " + value + " ");
    }
    if (!newValues.empty()) {
        Line("\t\tValue set changed to");
        for (const auto& [name, value] : newValues) Line("\t\t\t" + name + " : " + value + " ");
    }
}

void CAuditTextWriter::CAuditHandlerAndKernelLog::AddAuditValue(const std::string& text) {
    m_writer.WriteLine("\t" + text);
}

void CAuditTextWriter::CAuditCommandLog::SetCommandType(const std::string& description) {
    m_writer.WriteLine("\tCommand :" + description);
}

void CAuditTextWriter::CAuditCommandLog::AddCommandTarget(const std::string& handler,
                                                          const std::string& recordSet,
                                                          const std::string& record) {
    std::string text = "\t\tTarget :" + handler;
    if (!recordSet.empty()) {
        text += "." + recordSet;
        if (!record.empty()) text += "." + record;
    }
    m_writer.WriteLine(text);
}

void CAuditTextWriter::CAuditCommandLog::AddCommandParameter(const std::string& name,
                                                             const std::string& value) {
    m_writer.WriteLine("\t\tParam( " + name + " ) : " + value);
}
