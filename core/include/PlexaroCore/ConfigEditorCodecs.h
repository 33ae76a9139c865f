#pragma once

// The editor link between a configuration editor (the Configuration Tool, the XML
// configuration agent) and the Configuration Server: CConfigEditorCodec on the editor side,
// CConfigServerCodec on the server side (one per accepted editor connection).
//
// Every request of the editor codec draws a new request ID from the process-wide counter,
// sends one message and returns the ID; the server's answers quote it. The codecs pass every
// message on as it arrives and enforce no order.
//
// Server side: any ID it does not receive is logged ("Received incorrect message version from
// Config Editor [%x]") and answered with the incorrect-version message; the link stays open.
// Editor side: unknown IDs are skipped silently. See ConfigCodecBase.h for threads and bad
// input. String arguments of sink calls are valid only during the call. A transaction or list
// handed over in a std::unique_ptr may be moved out by the sink and kept; what is left is
// deleted by the codec after the call.

#include <PlexaroCore/ConfigCodecBase.h>
#include <PlexaroCore/ConfigMsgBase.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {

class IConfigServerSink {
public:
    virtual void OnGuiLogon(std::int32_t requestId, const std::string& user) = 0;
    virtual void OnLogonResponse(std::int32_t requestId, std::int32_t challengeRequestId,
                                 const std::string& user, const std::string& response) = 0;
    virtual void OnReplaceConfiguration(std::int32_t requestId, std::unique_ptr<CConfigXact>& xact,
                                        bool discardScheduled, std::int64_t applyTime,
                                        const std::string& description) = 0;
    virtual void OnSubmitConfigChanges(std::int32_t requestId, const std::string& version,
                                       std::unique_ptr<CConfigXact>& xact, bool discardScheduled,
                                       std::int64_t applyTime, const std::string& description) = 0;
    virtual void OnRequestConfiguration(std::int32_t requestId, bool active, bool forEdit,
                                        bool ignoreScheduled) = 0;
    virtual void OnRequestNamedConfiguration(std::int32_t requestId, const std::string& name) = 0;
    virtual void OnApplyConfiguration(std::int32_t requestId, const std::int64_t& applyTime) = 0;
    virtual void OnReleaseLock(std::int32_t requestId, bool takeOwnership) = 0;
    virtual void OnRequestArchiveList(std::int32_t requestId) = 0;
    virtual void OnCancelScheduledConfiguration(std::int32_t requestId) = 0;
    virtual void OnRequestFtolSettings(std::int32_t requestId) = 0;
    virtual void OnSendFtolSettings(std::int32_t requestId, bool faultTolerant, bool primary,
                                    const std::string& localServer,
                                    const std::string& partnerServer, std::int32_t timeout_s) = 0;
    virtual void OnUpdatePassword(std::int32_t requestId, const std::string& user,
                                  const std::string& salt, const std::string& hash,
                                  const std::string& expiry, const bool& passwordManagement) = 0;
    virtual void OnUpdateSecuritySettings(std::int32_t requestId, const std::string& settings) = 0;
    virtual void OnRequestConfigChangeDetails(std::int32_t requestId,
                                              std::unique_ptr<CConfigXact>& xact) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IConfigServerSink() = default;
};

class IConfigEditorSink {
public:
    virtual void OnVersionIncorrect(std::uint16_t remoteVersion) = 0;
    virtual void OnConfigUpdateSuccess(std::int32_t requestId, const std::string& text) = 0;
    virtual void OnFailure(std::int32_t requestId, EditorFailureCode code,
                           const std::string& text) = 0;
    // The transaction stays the codec's and is deleted after the call.
    virtual void OnConfigurationDetails(std::int32_t requestId, const std::string& version,
                                        const CConfigXact& xact) = 0;
    virtual void OnConfigApplySuccess(std::int32_t requestId) = 0;
    virtual void OnLogonChallenge(std::int32_t requestId, const std::string& user,
                                  const std::string& salt, const std::string& challenge) = 0;
    virtual void OnLogonSuccess(std::int32_t requestId, const std::string& user) = 0;
    virtual void OnArchiveFileList(std::int32_t requestId,
                                   std::unique_ptr<CArchiveFileList>& files) = 0;
    virtual void OnLockReleased(std::int32_t requestId) = 0;
    virtual void OnScheduledCancelled(std::int32_t requestId) = 0;
    virtual void OnFtolSettings(std::int32_t requestId, bool faultTolerant, bool primary,
                                const std::string& localServer, const std::string& partnerServer,
                                std::int32_t timeout_s, bool componentFailover) = 0;
    virtual void OnFtolSettingsUpdated(std::int32_t requestId) = 0;
    virtual void OnPasswordUpdated(std::int32_t requestId) = 0;
    virtual void OnSecuritySettingsUpdated(std::int32_t requestId) = 0;
    virtual void OnConfigChangeDetails(std::int32_t requestId, const std::string& description,
                                       const std::string& secondText) = 0;
    virtual void OnOtherUserEdit(const std::string& user) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IConfigEditorSink() = default;
};

class CConfigEditorCodec : public CConfigCodecBase {
public:
    CConfigEditorCodec(btl::IBTLIpcIO* io, IConfigEditorSink* sink);

    // Each sends one request and returns its request ID. Transactions are borrowed for the call.
    std::int32_t RequestConfiguration(bool active, bool forEdit, bool ignoreScheduled);
    std::int32_t RequestNamedConfiguration(const std::string& name);
    std::int32_t Logon(const std::string& user);
    std::int32_t SendChallengeResponse(std::int32_t challengeRequestId, const std::string& user,
                                       const std::string& response);
    std::int32_t SubmitConfigChanges(const std::string& version, const CConfigXact& xact,
                                     bool discardScheduled, std::int64_t applyTime,
                                     const std::string& description);
    std::int32_t ReplaceConfiguration(const CConfigXact& xact, bool discardScheduled,
                                      std::int64_t applyTime, const std::string& description);
    std::int32_t ApplyConfiguration(const std::int64_t& applyTime);
    std::int32_t ReleaseConfigurationLock(bool takeOwnership);
    std::int32_t RequestArchiveFileList();
    std::int32_t CancelScheduledConfiguration();
    std::int32_t RequestFtolSettings();
    // Always sends component failover false.
    std::int32_t SendFtolSettings(bool faultTolerant, bool primary, const std::string& localServer,
                                  const std::string& partnerServer, std::int32_t timeout_s);
    std::int32_t UpdatePassword(const std::string& user, const std::string& salt,
                                const std::string& hash, const std::string& expiry,
                                const bool& passwordManagement);
    std::int32_t UpdateSecuritySettings(const std::string& settings);
    std::int32_t RequestConfigChangeDetails(const CConfigXact& xact);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IConfigEditorSink* m_sink;
};

// The server side of one editor connection.
//
// The codec passes every request on as it arrives, logged on or not: the Configuration Server
// behind it must refuse every request other than the logon and its challenge response until a
// logon on this connection has succeeded.
class CConfigServerCodec : public CConfigCodecBase {
public:
    CConfigServerCodec(btl::IBTLIpcIO* io, IConfigServerSink* sink);

    void ConfigUpdateSuccess(std::int32_t requestId, const std::string& text);
    void Failure(std::int32_t requestId, EditorFailureCode code, const std::string& text);
    void ConfigurationDetails(std::int32_t requestId, const std::string& version,
                              const CConfigXact& xact);
    void ApplyConfigSuccess(std::int32_t requestId);
    void SendLogonChallenge(std::int32_t requestId, const std::string& user,
                            const std::string& salt, const std::string& challenge);
    void LogonSuccess(std::int32_t requestId, const std::string& user);
    void LockReleased(std::int32_t requestId);
    void ArchiveFileList(std::int32_t requestId, const CArchiveFileList& files);
    void ScheduledCancelled(std::int32_t requestId);
    void FtolSettings(std::int32_t requestId, bool faultTolerant, bool primary,
                      const std::string& localServer, const std::string& partnerServer,
                      std::int32_t timeout_s, bool componentFailover);
    void FtolSettingsUpdated(std::int32_t requestId);
    void PasswordUpdated(std::int32_t requestId);
    void SecuritySettingsUpdated(std::int32_t requestId);
    void ConfigChangeDetails(std::int32_t requestId, const std::string& description,
                             const std::string& secondText);
    void OtherUserEdit(const std::string& user);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IConfigServerSink* m_sink;
};

}  // namespace nvlcfg
