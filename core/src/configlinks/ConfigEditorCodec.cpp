#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigMsgs.h>

namespace nvlcfg {

using namespace cfgmsg;

CConfigEditorCodec::CConfigEditorCodec(btl::IBTLIpcIO* io, IConfigEditorSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

std::int32_t CConfigEditorCodec::RequestConfiguration(bool active, bool forEdit,
                                                      bool ignoreScheduled) {
    CRequestConfigurationMsg m;
    m.requestId = NextConfigRequestId();
    m.active = active;
    m.forEdit = forEdit;
    m.ignoreScheduled = ignoreScheduled;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::RequestNamedConfiguration(const std::string& name) {
    CRequestNamedConfigurationMsg m;
    m.requestId = NextConfigRequestId();
    m.text = name;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::Logon(const std::string& user) {
    CGuiLogonMsg m;
    m.requestId = NextConfigRequestId();
    m.text = user;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::SendChallengeResponse(std::int32_t challengeRequestId,
                                                       const std::string& user,
                                                       const std::string& response) {
    CLogonResponseMsg m;
    m.requestId = NextConfigRequestId();
    m.challengeRequestId = challengeRequestId;
    m.user = user;
    m.response = response;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::SubmitConfigChanges(const std::string& version,
                                                     const CConfigXact& xact, bool discardScheduled,
                                                     std::int64_t applyTime,
                                                     const std::string& description) {
    CSubmitConfigChangesMsg m;
    m.requestId = NextConfigRequestId();
    m.version = version;
    m.xact.Borrow(&xact);
    m.discardScheduled = discardScheduled;
    m.applyTime = applyTime;
    m.description = description;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::ReplaceConfiguration(const CConfigXact& xact,
                                                      bool discardScheduled, std::int64_t applyTime,
                                                      const std::string& description) {
    CReplaceConfigurationMsg m;
    m.requestId = NextConfigRequestId();
    m.xact.Borrow(&xact);
    m.discardScheduled = discardScheduled;
    m.applyTime = applyTime;
    m.description = description;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::ApplyConfiguration(const std::int64_t& applyTime) {
    CApplyConfigurationMsg m;
    m.requestId = NextConfigRequestId();
    m.applyTime = applyTime;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::ReleaseConfigurationLock(bool takeOwnership) {
    CReleaseLockMsg m;
    m.requestId = NextConfigRequestId();
    m.takeOwnership = takeOwnership;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::RequestArchiveFileList() {
    CRequestArchiveListMsg m;
    m.requestId = NextConfigRequestId();
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::CancelScheduledConfiguration() {
    CCancelScheduledMsg m;
    m.requestId = NextConfigRequestId();
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::RequestFtolSettings() {
    CFtolRequestSettingsMsg m;
    m.requestId = NextConfigRequestId();
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::SendFtolSettings(bool faultTolerant, bool primary,
                                                  const std::string& localServer,
                                                  const std::string& partnerServer,
                                                  std::int32_t timeout_s) {
    CFtolSettingsMsg m;
    m.requestId = NextConfigRequestId();
    m.faultTolerant = faultTolerant;
    m.primary = primary;
    m.localServer = localServer;
    m.partnerServer = partnerServer;
    m.timeout_s = timeout_s;
    m.componentFailover = false;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::UpdatePassword(const std::string& user, const std::string& salt,
                                                const std::string& hash, const std::string& expiry,
                                                const bool& passwordManagement) {
    CUpdatePasswordMsg m(user, salt, hash, expiry, passwordManagement);
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::UpdateSecuritySettings(const std::string& settings) {
    CUpdateSecuritySettingsMsg m;
    m.requestId = NextConfigRequestId();
    m.text = settings;
    Write(m);
    return m.requestId;
}

std::int32_t CConfigEditorCodec::RequestConfigChangeDetails(const CConfigXact& xact) {
    CRequestConfigChangeDetailsMsg m;
    m.requestId = NextConfigRequestId();
    m.xact.Borrow(&xact);
    Write(m);
    return m.requestId;
}

void CConfigEditorCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                            std::uint32_t) {
    switch (msgId) {
        case CIncorrectVersionMsg::c_msgId: {
            CIncorrectVersionMsg m;
            driver->ReadMsg(&m);
            m_sink->OnVersionIncorrect(m.version);
            break;
        }
        case CConfigUpdateSuccessMsg::c_msgId: {
            CConfigUpdateSuccessMsg m;
            driver->ReadMsg(&m);
            m_sink->OnConfigUpdateSuccess(m.requestId, m.text);
            break;
        }
        case CFailureMsg::c_msgId: {
            CFailureMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFailure(m.requestId, static_cast<EditorFailureCode>(m.failureCode), m.text);
            break;
        }
        case CConfigurationDetailsMsg::c_msgId: {
            CConfigurationDetailsMsg m{ForReading{}};
            driver->ReadMsg(&m);
            m_sink->OnConfigurationDetails(m.requestId, m.version, *m.xact.Get());
            break;
        }
        case CConfigApplySuccessMsg::c_msgId: {
            CConfigApplySuccessMsg m;
            driver->ReadMsg(&m);
            m_sink->OnConfigApplySuccess(m.requestId);
            break;
        }
        case CLogonChallengeMsg::c_msgId: {
            CLogonChallengeMsg m;
            driver->ReadMsg(&m);
            m_sink->OnLogonChallenge(m.requestId, m.user, m.salt, m.challenge);
            break;
        }
        case CConfigLogonSuccessMsg::c_msgId: {
            CConfigLogonSuccessMsg m;
            driver->ReadMsg(&m);
            m_sink->OnLogonSuccess(m.requestId, m.text);
            break;
        }
        case CArchiveFileListMsg::c_msgId: {
            CArchiveFileListMsg m{ForReading{}};
            driver->ReadMsg(&m);
            std::unique_ptr<CArchiveFileList> files = m.files.Take();
            m_sink->OnArchiveFileList(m.requestId, files);
            break;
        }
        case CReleaseLockSuccessMsg::c_msgId: {
            CReleaseLockSuccessMsg m;
            driver->ReadMsg(&m);
            m_sink->OnLockReleased(m.requestId);
            break;
        }
        case CCancelScheduledSuccessMsg::c_msgId: {
            CCancelScheduledSuccessMsg m;
            driver->ReadMsg(&m);
            m_sink->OnScheduledCancelled(m.requestId);
            break;
        }
        case CFtolSettingsMsg::c_msgId: {
            CFtolSettingsMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFtolSettings(m.requestId, m.faultTolerant, m.primary, m.localServer,
                                   m.partnerServer, m.timeout_s, m.componentFailover);
            break;
        }
        case CFtolSettingsUpdatedMsg::c_msgId: {
            CFtolSettingsUpdatedMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFtolSettingsUpdated(m.requestId);
            break;
        }
        case CPasswordUpdatedMsg::c_msgId: {
            CPasswordUpdatedMsg m;
            driver->ReadMsg(&m);
            m_sink->OnPasswordUpdated(m.requestId);
            break;
        }
        case CSecuritySettingsUpdatedMsg::c_msgId: {
            CSecuritySettingsUpdatedMsg m;
            driver->ReadMsg(&m);
            m_sink->OnSecuritySettingsUpdated(m.requestId);
            break;
        }
        case CConfigChangeDetailsMsg::c_msgId: {
            CConfigChangeDetailsMsg m;
            driver->ReadMsg(&m);
            m_sink->OnConfigChangeDetails(m.requestId, m.description, m.secondText);
            break;
        }
        case COtherUserEditMsg::c_msgId: {
            COtherUserEditMsg m;
            driver->ReadMsg(&m);
            m_sink->OnOtherUserEdit(m.text);
            break;
        }
        default:
            break;
    }
}

}  // namespace nvlcfg
