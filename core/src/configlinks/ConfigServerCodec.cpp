#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigMsgs.h>

#include <Brantel/BTLLogging.h>

namespace nvlcfg {

using namespace cfgmsg;

namespace {

template <class Msg>
Msg WithRequestId(std::int32_t requestId) {
    Msg m;
    m.requestId = requestId;
    return m;
}

}  // namespace

CConfigServerCodec::CConfigServerCodec(btl::IBTLIpcIO* io, IConfigServerSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

void CConfigServerCodec::ConfigUpdateSuccess(std::int32_t requestId, const std::string& text) {
    auto m = WithRequestId<CConfigUpdateSuccessMsg>(requestId);
    m.text = text;
    Write(m);
}

void CConfigServerCodec::Failure(std::int32_t requestId, EditorFailureCode code,
                                 const std::string& text) {
    auto m = WithRequestId<CFailureMsg>(requestId);
    m.failureCode = code;
    m.text = text;
    Write(m);
}

void CConfigServerCodec::ConfigurationDetails(std::int32_t requestId, const std::string& version,
                                              const CConfigXact& xact) {
    CConfigurationDetailsMsg m;
    m.requestId = requestId;
    m.version = version;
    m.xact.Borrow(&xact);
    Write(m);
}

void CConfigServerCodec::ApplyConfigSuccess(std::int32_t requestId) {
    Write(WithRequestId<CConfigApplySuccessMsg>(requestId));
}

void CConfigServerCodec::SendLogonChallenge(std::int32_t requestId, const std::string& user,
                                            const std::string& salt, const std::string& challenge) {
    auto m = WithRequestId<CLogonChallengeMsg>(requestId);
    m.user = user;
    m.salt = salt;
    m.challenge = challenge;
    Write(m);
}

void CConfigServerCodec::LogonSuccess(std::int32_t requestId, const std::string& user) {
    auto m = WithRequestId<CConfigLogonSuccessMsg>(requestId);
    m.text = user;
    Write(m);
}

void CConfigServerCodec::LockReleased(std::int32_t requestId) {
    Write(WithRequestId<CReleaseLockSuccessMsg>(requestId));
}

void CConfigServerCodec::ArchiveFileList(std::int32_t requestId, const CArchiveFileList& files) {
    CArchiveFileListMsg m;
    m.requestId = requestId;
    m.files.Borrow(&files);
    Write(m);
}

void CConfigServerCodec::ScheduledCancelled(std::int32_t requestId) {
    Write(WithRequestId<CCancelScheduledSuccessMsg>(requestId));
}

void CConfigServerCodec::FtolSettings(std::int32_t requestId, bool faultTolerant, bool primary,
                                      const std::string& localServer,
                                      const std::string& partnerServer, std::int32_t timeout_s,
                                      bool componentFailover) {
    auto m = WithRequestId<CFtolSettingsMsg>(requestId);
    m.faultTolerant = faultTolerant;
    m.primary = primary;
    m.localServer = localServer;
    m.partnerServer = partnerServer;
    m.timeout_s = timeout_s;
    m.componentFailover = componentFailover;
    Write(m);
}

void CConfigServerCodec::FtolSettingsUpdated(std::int32_t requestId) {
    Write(WithRequestId<CFtolSettingsUpdatedMsg>(requestId));
}

void CConfigServerCodec::PasswordUpdated(std::int32_t requestId) {
    Write(WithRequestId<CPasswordUpdatedMsg>(requestId));
}

void CConfigServerCodec::SecuritySettingsUpdated(std::int32_t requestId) {
    Write(WithRequestId<CSecuritySettingsUpdatedMsg>(requestId));
}

void CConfigServerCodec::ConfigChangeDetails(std::int32_t requestId, const std::string& description,
                                             const std::string& secondText) {
    auto m = WithRequestId<CConfigChangeDetailsMsg>(requestId);
    m.description = description;
    m.secondText = secondText;
    Write(m);
}

void CConfigServerCodec::OtherUserEdit(const std::string& user) {
    COtherUserEditMsg m;
    m.text = user;
    Write(m);
}

void CConfigServerCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                            std::uint32_t) {
    switch (msgId) {
        case CGuiLogonMsg::c_msgId: {
            CGuiLogonMsg m;
            driver->ReadMsg(&m);
            m_sink->OnGuiLogon(m.requestId, m.text);
            break;
        }
        case CLogonResponseMsg::c_msgId: {
            CLogonResponseMsg m;
            driver->ReadMsg(&m);
            m_sink->OnLogonResponse(m.requestId, m.challengeRequestId, m.user, m.response);
            break;
        }
        case CRequestConfigurationMsg::c_msgId: {
            CRequestConfigurationMsg m;
            driver->ReadMsg(&m);
            m_sink->OnRequestConfiguration(m.requestId, m.active, m.forEdit, m.ignoreScheduled);
            break;
        }
        case CRequestNamedConfigurationMsg::c_msgId: {
            CRequestNamedConfigurationMsg m;
            driver->ReadMsg(&m);
            m_sink->OnRequestNamedConfiguration(m.requestId, m.text);
            break;
        }
        case CApplyConfigurationMsg::c_msgId: {
            CApplyConfigurationMsg m;
            driver->ReadMsg(&m);
            m_sink->OnApplyConfiguration(m.requestId, m.applyTime);
            break;
        }
        case CReleaseLockMsg::c_msgId: {
            CReleaseLockMsg m;
            driver->ReadMsg(&m);
            m_sink->OnReleaseLock(m.requestId, m.takeOwnership);
            break;
        }
        case CRequestArchiveListMsg::c_msgId: {
            CRequestArchiveListMsg m;
            driver->ReadMsg(&m);
            m_sink->OnRequestArchiveList(m.requestId);
            break;
        }
        case CCancelScheduledMsg::c_msgId: {
            CCancelScheduledMsg m;
            driver->ReadMsg(&m);
            m_sink->OnCancelScheduledConfiguration(m.requestId);
            break;
        }
        case CFtolRequestSettingsMsg::c_msgId: {
            CFtolRequestSettingsMsg m;
            driver->ReadMsg(&m);
            m_sink->OnRequestFtolSettings(m.requestId);
            break;
        }
        case CFtolSettingsMsg::c_msgId: {
            CFtolSettingsMsg m;
            driver->ReadMsg(&m);
            m_sink->OnSendFtolSettings(m.requestId, m.faultTolerant, m.primary, m.localServer,
                                       m.partnerServer, m.timeout_s);
            break;
        }
        case CUpdatePasswordMsg::c_msgId: {
            CUpdatePasswordMsg m;
            driver->ReadMsg(&m);
            m_sink->OnUpdatePassword(m.requestId, m.user, m.salt, m.hash, m.expiry,
                                     m.passwordManagement);
            break;
        }
        case CUpdateSecuritySettingsMsg::c_msgId: {
            CUpdateSecuritySettingsMsg m;
            driver->ReadMsg(&m);
            m_sink->OnUpdateSecuritySettings(m.requestId, m.text);
            break;
        }
        case CSubmitConfigChangesMsg::c_msgId: {
            CSubmitConfigChangesMsg m{ForReading{}};
            driver->ReadMsg(&m);
            std::unique_ptr<CConfigXact> xact = m.xact.Take();
            m_sink->OnSubmitConfigChanges(m.requestId, m.version, xact, m.discardScheduled,
                                          m.applyTime, m.description);
            break;
        }
        case CReplaceConfigurationMsg::c_msgId: {
            CReplaceConfigurationMsg m{ForReading{}};
            driver->ReadMsg(&m);
            std::unique_ptr<CConfigXact> xact = m.xact.Take();
            m_sink->OnReplaceConfiguration(m.requestId, xact, m.discardScheduled, m.applyTime,
                                           m.description);
            break;
        }
        case CRequestConfigChangeDetailsMsg::c_msgId: {
            CRequestConfigChangeDetailsMsg m{ForReading{}};
            driver->ReadMsg(&m);
            std::unique_ptr<CConfigXact> xact = m.xact.Take();
            m_sink->OnRequestConfigChangeDetails(m.requestId, xact);
            break;
        }
        default:
            btl::LogWarn("Received incorrect message version from Config Editor [%x]", msgId);
            AnswerIncorrectVersion();
            break;
    }
}

}  // namespace nvlcfg
