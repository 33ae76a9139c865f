#pragma once

// nvlaudit::CAuditCommandLog: the audit record of one operator command: change type, user,
// time, description, targets (handler, record set, record), parameters as (name, value) texts,
// and optionally the command's identification (control ID, command ID, target item path),
// from which an identification decoder makes the description.
//
// Stream form: version byte 1 (not checked), change type byte, user, time (eight unsigned
// 16-bit numbers), identification-present byte and, when present, control ID and command ID
// (unsigned 64-bit each), description, targets (unsigned 64-bit count, three texts each),
// parameter count (signed 16 bits), parameters (name and value texts). Writing a log with more
// than 32767 parameters throws CAuditStreamException (the count has 16 bits); a negative count
// reads as none. Counts are checked against the bytes left before anything is allocated.

#include <PlexaroCore/AuditRecords.h>
#include <PlexaroCore/ControlParam.h>

#include <Brantel/BTLContainers.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

namespace nvlaudit {

class CAuditCommandIdentification : public btl::IBTLPersist {
public:
    using ItemPath = btl::BTLVector<std::uint64_t, btl::NotPersistent>;

    CAuditCommandIdentification() = default;
    CAuditCommandIdentification(std::uint64_t controlId, std::uint64_t commandId,
                                const ItemPath& itemPath)
        : m_controlId(controlId), m_commandId(commandId), m_itemPath(itemPath) {}

    std::uint64_t GetControlId() const { return m_controlId; }
    std::uint64_t GetCommandId() const { return m_commandId; }
    // Held in memory only; not streamed.
    const ItemPath& GetItemPath() const { return m_itemPath; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    std::uint64_t m_controlId = 0;
    std::uint64_t m_commandId = 0;
    ItemPath m_itemPath;
};

// Turns a command identification into its description (empty when unknown), replacing the
// parameter names with their descriptions.
class IAuditCommandIdentificationDecoder {
public:
    virtual std::string DecodeCommand(const CAuditCommandIdentification& identification,
                                      AuditNameValueList& parameters) = 0;

protected:
    ~IAuditCommandIdentificationDecoder() = default;
};

class CAuditCommandLog : public IAuditCommandLog, public btl::IBTLPersist {
public:
    using EConfigChangeType = CAuditChangeTypes::EConfigChangeType;
    using ControlParams =
        btl::BTLVector<nvlstatus::CControlParam, btl::Persistent<nvlstatus::CControlParam>>;
    static constexpr std::size_t c_nMaxParameters = 32767;

    class CAuditCommandTarget : public btl::IBTLPersist {
    public:
        CAuditCommandTarget() = default;
        CAuditCommandTarget(const std::string& handler, const std::string& recordSet,
                            const std::string& record)
            : m_handler(handler), m_recordSet(recordSet), m_record(record) {}
        const std::string& GetHandler() const { return m_handler; }
        const std::string& GetRecordSet() const { return m_recordSet; }
        const std::string& GetRecord() const { return m_record; }
        void Stream(btl::IBTLOutStream& out) const override {
            out << m_handler << m_recordSet << m_record;
        }
        void Stream(btl::IBTLInStream& in) override { in >> m_handler >> m_recordSet >> m_record; }

    private:
        std::string m_handler;
        std::string m_recordSet;
        std::string m_record;
    };

    CAuditCommandLog() = default;
    CAuditCommandLog(EConfigChangeType type, const std::string& user, const btl::SYSTEMTIME& time)
        : m_type(type), m_user(user), m_time(time) {}
    CAuditCommandLog(const CAuditCommandLog& other);
    CAuditCommandLog& operator=(const CAuditCommandLog& other);
    ~CAuditCommandLog() override;

    EConfigChangeType GetType() const { return m_type; }
    const std::string& GetUser() const { return m_user; }
    const btl::SYSTEMTIME& GetAuditTime() const { return m_time; }
    const std::string& GetDescription() const { return m_description; }
    const std::list<CAuditCommandTarget>& GetTargets() const { return m_targets; }
    const AuditNameValueList& GetParameters() const { return m_parameters; }
    // The identification, or null.
    const CAuditCommandIdentification* GetIdentification() const { return m_identification.get(); }

    void SetCommandId(std::uint64_t controlId, std::uint64_t commandId,
                      const CAuditCommandIdentification::ItemPath& itemPath);
    void SetCommandType(const std::string& description) override { m_description = description; }
    void AddCommandTarget(const std::string& handler, const std::string& recordSet,
                          const std::string& record) override;
    void AddCommandParameter(const std::string& name, const std::string& value) override;
    // One unnamed parameter per control parameter, its value as text by its type: "True" or
    // "False"; "%d"; "%f"; the text; "%d - %d"; "%f - %f"; empty for any other type.
    void AddParameters(const ControlParams& params);
    // With a decoder and an identification, the description becomes the decoder's result;
    // a non-empty result also drops the identification.
    void GenerateCommandDescription(IAuditCommandIdentificationDecoder* decoder);
    // SetCommandType, then each target, then each parameter, in order.
    void ReplayEvents(IAuditCommandLog* target) const;
    void EndChangeLog() override {}

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    EConfigChangeType m_type = CAuditChangeTypes::DynamicConfig;
    std::string m_user;
    btl::SYSTEMTIME m_time{};
    std::string m_description;
    std::list<CAuditCommandTarget> m_targets;
    AuditNameValueList m_parameters;
    std::unique_ptr<CAuditCommandIdentification> m_identification;
};

}  // namespace nvlaudit
