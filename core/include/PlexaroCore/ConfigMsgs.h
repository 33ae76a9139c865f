#pragma once

// The messages of the configuration links (editor, subscription, pair and shell links), in
// namespace cfgmsg. Each message has a fixed ID and public fields that senders fill directly;
// the body is the fields in declaration order (ConfigMsgBase.h gives the encodings). Messages
// that carry a transaction or a vector hold it in a TOwnedMember: borrowed when built for
// sending, allocated and owned when built with ForReading. Messages live for one codec call.

#include <PlexaroCore/ConfigMsgBase.h>

namespace cfgmsg {

using fields::GetAll;
using fields::PutAll;

// The answer to a message ID the receiver does not know.
class CIncorrectVersionMsg : public TConfigMsg<0> {
public:
    std::uint16_t version = c_nConfigProtocolVersion;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, version); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, version); }
};

// A message whose body is the request ID alone.
template <std::uint32_t Id>
class TRequestIdMsg : public TConfigMsg<Id> {
public:
    std::int32_t requestId = 0;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId); }
};

// A message whose body is the request ID and one string.
template <std::uint32_t Id>
class TRequestTextMsg : public TConfigMsg<Id> {
public:
    std::int32_t requestId = 0;
    std::string text;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, text); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, text); }
};

// A message whose body is one string.
template <std::uint32_t Id>
class TTextMsg : public TConfigMsg<Id> {
public:
    std::string text;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, text); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, text); }
};

// A message whose body is a 32-bit value that is always written 0 and ignored when read.
template <std::uint32_t Id>
class TZeroBodyMsg : public TConfigMsg<Id> {
public:
    void Stream(btl::IBTLOutStream& out) const override { out.WriteInt(0); }
    void Stream(btl::IBTLInStream& in) override {
        std::int32_t ignored = 0;
        in.ReadInt(ignored);
    }
};

// Editor link

using CConfigUpdateSuccessMsg = TRequestTextMsg<65537>;

class CFailureMsg : public TConfigMsg<65538> {
public:
    std::int32_t requestId = 0;
    std::int32_t failureCode = 0;
    std::string text;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, failureCode, text);
    }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, failureCode, text); }
};

class CRequestConfigurationMsg : public TConfigMsg<65539> {
public:
    std::int32_t requestId = 0;
    bool active = false;
    bool forEdit = false;
    bool ignoreScheduled = false;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, active, forEdit, ignoreScheduled);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, active, forEdit, ignoreScheduled);
    }
};

class CConfigurationDetailsMsg : public TConfigMsg<65540> {
public:
    CConfigurationDetailsMsg() = default;
    explicit CConfigurationDetailsMsg(ForReading tag) : xact(tag) {}
    std::int32_t requestId = 0;
    std::string version;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, version, xact); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, version, xact); }
};

class CSubmitConfigChangesMsg : public TConfigMsg<65541> {
public:
    CSubmitConfigChangesMsg() = default;
    explicit CSubmitConfigChangesMsg(ForReading tag) : xact(tag) {}
    std::int32_t requestId = 0;
    std::string version;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    bool discardScheduled = false;
    std::int64_t applyTime = 0;
    std::string description;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, version, xact, discardScheduled, applyTime, description);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, version, xact, discardScheduled, applyTime, description);
    }
};

class CReplaceConfigurationMsg : public TConfigMsg<65542> {
public:
    CReplaceConfigurationMsg() = default;
    explicit CReplaceConfigurationMsg(ForReading tag) : xact(tag) {}
    std::int32_t requestId = 0;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    bool discardScheduled = false;
    std::int64_t applyTime = 0;
    std::string description;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, xact, discardScheduled, applyTime, description);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, xact, discardScheduled, applyTime, description);
    }
};

class CApplyConfigurationMsg : public TConfigMsg<65543> {
public:
    std::int32_t requestId = 0;
    std::int64_t applyTime = 0;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, applyTime); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, applyTime); }
};

using CConfigApplySuccessMsg = TRequestIdMsg<65544>;
using CRequestNamedConfigurationMsg = TRequestTextMsg<65545>;  // text: the archived name
using CGuiLogonMsg = TRequestTextMsg<65546>;                   // text: the user name
using CConfigLogonSuccessMsg = TRequestTextMsg<65547>;         // text: the user name

class CReleaseLockMsg : public TConfigMsg<65548> {
public:
    std::int32_t requestId = 0;
    bool takeOwnership = false;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, takeOwnership); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, takeOwnership); }
};

using CRequestArchiveListMsg = TRequestIdMsg<65549>;

class CArchiveFileListMsg : public TConfigMsg<65550> {
public:
    CArchiveFileListMsg() = default;
    explicit CArchiveFileListMsg(ForReading tag) : files(tag) {}
    std::int32_t requestId = 0;
    TOwnedMember<nvlcfg::CArchiveFileList> files;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, files); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, files); }
};

using CReleaseLockSuccessMsg = TRequestIdMsg<65551>;
using CCancelScheduledMsg = TRequestIdMsg<65552>;
using CCancelScheduledSuccessMsg = TRequestIdMsg<65553>;

class CLogonChallengeMsg : public TConfigMsg<65554> {
public:
    std::int32_t requestId = 0;  // the logon's request ID
    std::string user;
    std::string salt;
    std::string challenge;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, user, salt, challenge);
    }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, user, salt, challenge); }
};

class CLogonResponseMsg : public TConfigMsg<65555> {
public:
    std::int32_t requestId = 0;
    std::int32_t challengeRequestId = 0;
    std::string user;
    std::string response;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, challengeRequestId, user, response);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, challengeRequestId, user, response);
    }
};

class CFtolSettingsMsg : public TConfigMsg<65556> {
public:
    std::int32_t requestId = 0;
    bool faultTolerant = false;
    bool primary = false;
    std::string localServer;
    std::string partnerServer;
    std::int32_t timeout_s = 0;
    bool componentFailover = false;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, faultTolerant, primary, localServer, partnerServer, timeout_s,
               componentFailover);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, faultTolerant, primary, localServer, partnerServer, timeout_s,
               componentFailover);
    }
};

using CFtolSettingsUpdatedMsg = TRequestIdMsg<65557>;
using CFtolRequestSettingsMsg = TRequestIdMsg<65558>;
using CUpdateSecuritySettingsMsg = TRequestTextMsg<65559>;  // text: the security settings
using CSecuritySettingsUpdatedMsg = TRequestIdMsg<65560>;

class CRequestConfigChangeDetailsMsg : public TConfigMsg<65561> {
public:
    CRequestConfigChangeDetailsMsg() = default;
    explicit CRequestConfigChangeDetailsMsg(ForReading tag) : xact(tag) {}
    std::int32_t requestId = 0;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, xact); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, xact); }
};

class CConfigChangeDetailsMsg : public TConfigMsg<65562> {
public:
    std::int32_t requestId = 0;
    std::string description;
    std::string secondText;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, description, secondText);
    }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, description, secondText); }
};

class CUpdatePasswordMsg : public TConfigMsg<65563> {
public:
    CUpdatePasswordMsg() = default;
    // Draws its request ID itself.
    CUpdatePasswordMsg(const std::string& user_, const std::string& salt_, const std::string& hash_,
                       const std::string& expiry_, bool passwordManagement_)
        : requestId(nvlcfg::NextConfigRequestId()),
          user(user_),
          salt(salt_),
          hash(hash_),
          expiry(expiry_),
          passwordManagement(passwordManagement_) {}
    std::int32_t requestId = 0;
    std::string user;
    std::string salt;    // Base64
    std::string hash;    // Base64
    std::string expiry;  // empty when password expiry is off
    bool passwordManagement = false;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, user, salt, hash, expiry, passwordManagement);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, user, salt, hash, expiry, passwordManagement);
    }
};

using CPasswordUpdatedMsg = TRequestIdMsg<65564>;
using COtherUserEditMsg = TTextMsg<65565>;  // text: the user name

// Subscription link

class CPublishMsg : public TConfigMsg<65637> {
public:
    CPublishMsg() = default;
    explicit CPublishMsg(ForReading tag) : xact(tag), notifications(tag) {}
    std::int32_t publishType = 0;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    TOwnedMember<nvlcfg::CImageNotificationList> notifications;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, publishType, xact, notifications);
    }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, publishType, xact, notifications); }
};

class CSubscribeMsg : public TConfigMsg<65638> {
public:
    std::int32_t subscrType = 0;
    std::string name;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, subscrType, name); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, subscrType, name); }
};

class CUnsubscribeMsg : public TConfigMsg<65639> {
public:
    std::int32_t subscrType = 0;
    std::string name;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, subscrType, name); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, subscrType, name); }
};

// Pair link

using CFtolRequestActiveConfigMsg = TZeroBodyMsg<65737>;

class CActiveConfigurationMsg : public TConfigMsg<65738> {
public:
    CActiveConfigurationMsg() = default;
    explicit CActiveConfigurationMsg(ForReading tag) : xact(tag) {}
    std::int32_t requestId = 0;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    std::string text;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, xact, text); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, xact, text); }
};

using CAckActiveConfigurationMsg = TRequestIdMsg<65739>;
using CNakActiveConfigurationMsg = TRequestTextMsg<65740>;  // text: the reason

class CScheduledConfigurationMsg : public TConfigMsg<65741> {
public:
    CScheduledConfigurationMsg() = default;
    explicit CScheduledConfigurationMsg(ForReading tag) : xact(tag) {}
    std::int32_t requestId = 0;
    TOwnedMember<nvlcfg::CConfigXact> xact;
    std::int64_t applyTime = 0;
    std::string text;
    bool noScheduled = false;
    void Stream(btl::IBTLOutStream& out) const override {
        PutAll(out, requestId, xact, applyTime, text, noScheduled);
    }
    void Stream(btl::IBTLInStream& in) override {
        GetAll(in, requestId, xact, applyTime, text, noScheduled);
    }
};

using CFtolRequestServerInfoMsg = TTextMsg<65745>;  // text: the sender's identity
using CFtolServerInfoMsg = TTextMsg<65746>;         // text: the sender's identity
using CFtolAckServerInfoMsg = TZeroBodyMsg<65747>;

// Shell link

using CRequestKernelRestartMsg = TRequestTextMsg<65837>;  // text: the reason
using CAckKernelRestartMsg = TRequestIdMsg<65838>;
using CNakKernelRestartMsg = TRequestTextMsg<65839>;  // text: the reason

class CFtolStateChangeMsg : public TConfigMsg<65840> {
public:
    std::int32_t requestId = 0;
    bool newState = false;
    void Stream(btl::IBTLOutStream& out) const override { PutAll(out, requestId, newState); }
    void Stream(btl::IBTLInStream& in) override { GetAll(in, requestId, newState); }
};

using CAckFtolStateChange = TRequestIdMsg<65841>;
using CNakFtolStateChange = TRequestTextMsg<65842>;  // text: the reason

}  // namespace cfgmsg
