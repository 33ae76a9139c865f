#pragma once

// The messages of the data fault-tolerance pipe between the two input handlers of an Ovrel
// pair. Each is one frame of the framed message driver (btl::BTLIpcMsgDriverEx); bodies are
// little-endian without padding, a string being its 32-bit byte count and its bytes.
//
//   class                  type ID   body
//   CFtolMsgControlState     9508    int32 state (1: image clear request)
//   CFtolMsgTag            140573    string set, string record, tag bytes, int32 sequence
//   CFtolMsgCancel         140574    record-sequence: string set, string record, int32 sequence
//   CFtolMsgACK            140575    record-sequence
//   CFtolMsgThrottle       140576    record-sequence
//   CFtolMsgNAK            140577    record-sequence
//   CFtolMsgData           140578    int32 transaction type, the transaction, uint32 reserved (0)
//   CFtolMsgImageRequest   140579    string set, string record (empty: the whole record set)
//
// Messages are built on the stack for one write or one read. Reading checks every length
// against the body before allocating; a short body throws btl::BTLBufferUnderrunException.

#include <Brantel/BTLPersist.h>
#include <PlexaroCore/DataXact.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ovrel {

// Handler-defined data attached to one update of a record; travels to the backup with the
// update and comes back to the handler when the update's feedback is answered. Its stream form
// carries no length: the reader holds a tag of the same handler class, which reads exactly
// what was written.
class ITagData : public btl::IBTLPersist {
public:
    virtual ~ITagData() = default;
};

using TagDataPtr = std::shared_ptr<ITagData>;

// The sequence number of a message that has not been given one.
inline constexpr std::int32_t c_nNoSequence = -1;

enum EFtolMsgId : std::uint32_t {
    c_idFtolControlState = 9508,
    c_idFtolTag = 140573,
    c_idFtolCancel = 140574,
    c_idFtolACK = 140575,
    c_idFtolThrottle = 140576,
    c_idFtolNAK = 140577,
    c_idFtolData = 140578,
    c_idFtolImageRequest = 140579,
};

class CFtolMsgControlState : public btl::IBTLIpcMsg {
public:
    static constexpr std::int32_t c_nImageClearRequest = 1;

    explicit CFtolMsgControlState(std::int32_t state = 0) : m_nState(state) {}
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    std::uint32_t GetMsgId() const override { return c_idFtolControlState; }

    std::int32_t m_nState;
};

// One update of one record: the body shared by ACK, throttle, NAK and cancel.
class CFtolMsgRecSeq : public btl::IBTLIpcMsg {
public:
    CFtolMsgRecSeq() = default;
    CFtolMsgRecSeq(std::string recordSet, std::string record, std::int32_t sequence)
        : m_recordSet(std::move(recordSet)), m_record(std::move(record)), m_nSequence(sequence) {}
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    std::string m_recordSet;
    std::string m_record;
    std::int32_t m_nSequence = c_nNoSequence;
};

template <std::uint32_t Id>
class CFtolMsgRecSeqT : public CFtolMsgRecSeq {
public:
    using CFtolMsgRecSeq::CFtolMsgRecSeq;
    std::uint32_t GetMsgId() const override { return Id; }
};

using CFtolMsgCancel = CFtolMsgRecSeqT<c_idFtolCancel>;
using CFtolMsgACK = CFtolMsgRecSeqT<c_idFtolACK>;
using CFtolMsgThrottle = CFtolMsgRecSeqT<c_idFtolThrottle>;
using CFtolMsgNAK = CFtolMsgRecSeqT<c_idFtolNAK>;

// Writes from `sendTag` and reads into `readTag`; either may be empty on the side that does not
// use it (an empty tag writes and reads no bytes).
class CFtolMsgTag : public btl::IBTLIpcMsg {
public:
    CFtolMsgTag() = default;
    CFtolMsgTag(std::string recordSet, std::string record, const ITagData* sendTag,
                std::int32_t sequence)
        : m_recordSet(std::move(recordSet)),
          m_record(std::move(record)),
          m_pSendTag(sendTag),
          m_nSequence(sequence) {}
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    std::uint32_t GetMsgId() const override { return c_idFtolTag; }

    std::string m_recordSet;
    std::string m_record;
    const ITagData* m_pSendTag = nullptr;
    ITagData* m_pReadTag = nullptr;
    std::int32_t m_nSequence = c_nNoSequence;
};

// Writes the transaction it refers to (not owned); reads into the one it refers to.
class CFtolMsgData : public btl::IBTLIpcMsg {
public:
    CFtolMsgData(std::int32_t type, nvldata::CDataXact* xact, std::uint32_t reserved = 0)
        : m_nType(type), m_pXact(xact), m_nReserved(reserved) {}
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    std::uint32_t GetMsgId() const override { return c_idFtolData; }

    std::int32_t m_nType;
    nvldata::CDataXact* m_pXact;
    std::uint32_t m_nReserved;
};

class CFtolMsgImageRequest : public btl::IBTLIpcMsg {
public:
    CFtolMsgImageRequest() = default;
    CFtolMsgImageRequest(std::string recordSet, std::string record)
        : m_recordSet(std::move(recordSet)), m_record(std::move(record)) {}
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    std::uint32_t GetMsgId() const override { return c_idFtolImageRequest; }

    std::string m_recordSet;
    std::string m_record;
};

}  // namespace ovrel
