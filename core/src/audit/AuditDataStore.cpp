#include <PlexaroCore/AuditDataStore.h>

namespace nvlaudit {

namespace {

constexpr unsigned char c_bConfigChangeLog = 0x01;
constexpr unsigned char c_bCommandLog = 0x02;
constexpr unsigned char c_bHandlerAndKernelLog = 0x04;

}  // namespace

CAuditDataStore::CAuditDataStore() = default;

CAuditDataStore::~CAuditDataStore() = default;

IAuditConfigChangeLog* CAuditDataStore::CreateAuditChangeLogImpl(EConfigChangeType type,
                                                                 const std::string& user,
                                                                 const btl::SYSTEMTIME& time) {
    if (type == HandlerAndKernelFeatures) {
        m_changeLog = std::make_unique<CAuditHandlerAndKernelLog>(type, user, time);
        m_kind = HandlerAndKernelLog;
    } else {
        m_changeLog = std::make_unique<CAuditConfigChangeLog>(type, user, time);
        m_kind = ConfigChangeLog;
    }
    return m_changeLog.get();
}

CAuditCommandLog* CAuditDataStore::CreateAuditCommandLogImpl(EConfigChangeType type,
                                                             const std::string& user,
                                                             const btl::SYSTEMTIME& time) {
    m_commandLog = std::make_unique<CAuditCommandLog>(type, user, time);
    return m_commandLog.get();
}

const btl::SYSTEMTIME& CAuditDataStore::GetAuditTime() const {
    static const btl::SYSTEMTIME c_zero{};
    if (m_commandLog) return m_commandLog->GetAuditTime();
    if (m_changeLog) return m_changeLog->GetAuditTime();
    return c_zero;
}

void CAuditDataStore::ReplayEvents(IAuditConfigChangeManager* manager,
                                   IAuditCommandIdentificationDecoder* decoder) {
    if (m_commandLog) {
        m_commandLog->GenerateCommandDescription(decoder);
        IAuditCommandLog* target = manager->CreateAuditCommandLog(
            m_commandLog->GetType(), m_commandLog->GetUser(), &m_commandLog->GetAuditTime());
        if (target != nullptr) m_commandLog->ReplayEvents(target);
    }
    if (m_changeLog) {
        IAuditConfigChangeLog* target = manager->CreateAuditChangeLog(
            m_changeLog->GetType(), m_changeLog->GetUser(), &m_changeLog->GetAuditTime());
        if (target != nullptr) m_changeLog->ReplayEvents(target);
    }
    manager->CloseChangeLog();
}

void CAuditDataStore::Stream(btl::IBTLOutStream& out) const {
    unsigned char contents = 0;
    if (m_changeLog) {
        contents |= m_kind == HandlerAndKernelLog ? c_bHandlerAndKernelLog : c_bConfigChangeLog;
    }
    if (m_commandLog) contents |= c_bCommandLog;
    out.WriteUChar(contents);
    if (m_changeLog) m_changeLog->Stream(out);
    if (m_commandLog) m_commandLog->Stream(out);
}

void CAuditDataStore::Stream(btl::IBTLInStream& in) {
    unsigned char contents = 0;
    in.ReadUChar(contents);
    if ((contents & c_bConfigChangeLog) != 0 && (contents & c_bHandlerAndKernelLog) != 0) {
        throw CAuditStreamException("An audit event announces two change logs");
    }
    CloseChangeLog();  // the open log, if any, is about to be replaced
    m_changeLog.reset();
    m_commandLog.reset();
    m_kind = ConfigChangeLog;
    // The order in which the writer wrote them: the change log, then the command log.
    if ((contents & c_bConfigChangeLog) != 0) {
        m_changeLog = std::make_unique<CAuditConfigChangeLog>();
        m_changeLog->Stream(in);
    } else if ((contents & c_bHandlerAndKernelLog) != 0) {
        m_changeLog = std::make_unique<CAuditHandlerAndKernelLog>();
        m_kind = HandlerAndKernelLog;
        m_changeLog->Stream(in);
    }
    if ((contents & c_bCommandLog) != 0) {
        m_commandLog = std::make_unique<CAuditCommandLog>();
        m_commandLog->Stream(in);
    }
}

}  // namespace nvlaudit
