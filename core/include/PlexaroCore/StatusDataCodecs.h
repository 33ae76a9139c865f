#pragma once

// The status data link between a handler (the provider) and a status consumer (the Status Tool,
// programs of the status interface library), through the Kernel: logon, record subscriptions,
// record data as transactions, and the sources and destinations of a record.
//
//   nvldata::CStatusProviderDataCodec  the handler's end (write mode pull)
//   nvldata::CStatusConsumerDataCodec  the consumer's end (write mode immediate)
//
// Logon, as the endpoints drive it: the consumer, told by OnHandlerReady that a provider is
// ready, answers StatusReady and sends Logon; the provider sends LogonChallenge (salt and
// challenge from the user administration; the returned number identifies the challenge) or
// LogonFail; the consumer answers SendChallengeResponse with that number. The codecs carry
// salt, challenge and response as opaque strings and never write them to a log.
//
// See DataCodecBase.h for the version check, failures and trace lines.

#include <PlexaroCore/DataCodecBase.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/RecordSourceMappingDetail.h>

#include <cstdint>
#include <string>

namespace nvldata {

class IStatusProviderDataSink : public IDataCodecBaseSink {
public:
    virtual void OnStatusReady(std::int32_t sender, bool ready) = 0;
    virtual void OnStatusLogon(std::int32_t sender, const std::string& user) = 0;
    virtual void OnResponseToChallenge(std::int32_t sender, std::int32_t challengeNumber,
                                       const std::string& user, const std::string& response) = 0;
    virtual void OnSubscribeRecord(std::int32_t sender, const std::string& handler,
                                   const std::string& recordSet, const std::string& record,
                                   bool open) = 0;
    virtual void OnRecordSourceRequest(std::int32_t sender, const std::string& handler,
                                       const std::string& recordSet, const std::string& record) = 0;
    virtual void OnRecordDestinationRequest(std::int32_t sender, const std::string& handler,
                                            const std::string& recordSet,
                                            const std::string& record) = 0;

protected:
    ~IStatusProviderDataSink() = default;
};

class IStatusConsumerDataSink : public IDataCodecBaseSink {
public:
    virtual void OnHandlerReady(std::int32_t sender, bool ready) = 0;
    virtual void OnLogonChallenge(std::int32_t sender, std::int32_t challengeNumber,
                                  const std::string& user, const std::string& salt,
                                  const std::string& challenge) = 0;
    virtual void OnLogonFail(std::int32_t sender) = 0;
    // `xact` is the codec's reading transaction: valid until the next transaction message.
    virtual void OnSend(std::int32_t sender, bool image, const CDataXact& xact) = 0;
    virtual void OnSubscriptionResponse(std::int32_t sender, const std::string& handler,
                                        const std::string& recordSet, const std::string& record,
                                        bool open, bool success, const std::string& message) = 0;
    virtual void OnRecordSourceResponse(std::int32_t sender, const std::string& handler,
                                        const std::string& recordSet, const std::string& record,
                                        const CRecordSourceMappingDetails& details) = 0;
    virtual void OnRecordDestinationResponse(std::int32_t sender, const std::string& handler,
                                             const std::string& recordSet,
                                             const std::string& record,
                                             const CRecordSourceMappingDetails& details) = 0;

protected:
    ~IStatusConsumerDataSink() = default;
};

class CStatusProviderDataCodec : public CDataCodecBase {
public:
    CStatusProviderDataCodec(btl::IBTLIpcIO* io, IStatusProviderDataSink* sink);

    void HandlerReady(std::int32_t dest, bool ready);
    // Sends the challenge under the next number of a process-wide counter (1 first, counting up
    // by one per challenge whatever the destination) and returns that number.
    std::int32_t LogonChallenge(std::int32_t dest, const std::string& user, const std::string& salt,
                                const std::string& challenge);
    void LogonFail(std::int32_t dest);
    void SubscriptionResponse(std::int32_t dest, const std::string& handler,
                              const std::string& recordSet, const std::string& record, bool open,
                              bool success, const std::string& message);
    void RecordSourceResponse(std::int32_t dest, const std::string& handler,
                              const std::string& recordSet, const std::string& record,
                              const CRecordSourceMappingDetails& details);
    void RecordDestinationResponse(std::int32_t dest, const std::string& handler,
                                   const std::string& recordSet, const std::string& record,
                                   const CRecordSourceMappingDetails& details);
    void Send(const CRecipients& recipients, bool image, const CDataXact& xact);

protected:
    bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) override;

private:
    IStatusProviderDataSink* m_sink;
};

class CStatusConsumerDataCodec : public CDataCodecBase {
public:
    CStatusConsumerDataCodec(btl::IBTLIpcIO* io, IStatusConsumerDataSink* sink);

    void StatusReady(std::int32_t dest, bool ready);
    void Logon(std::int32_t dest, const std::string& user);
    void SendChallengeResponse(std::int32_t dest, std::int32_t challengeNumber,
                               const std::string& user, const std::string& response);
    // open true opens the subscription, false closes it.
    void SubscribeRecord(std::int32_t dest, const std::string& handler,
                         const std::string& recordSet, const std::string& record, bool open);
    void RecordSourceRequest(std::int32_t dest, const std::string& handler,
                             const std::string& recordSet, const std::string& record);
    void RecordDestinationRequest(std::int32_t dest, const std::string& handler,
                                  const std::string& recordSet, const std::string& record);

protected:
    bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) override;

private:
    IStatusConsumerDataSink* m_sink;
    CDataXact m_readXact;
};

}  // namespace nvldata
