#include <PlexaroCore/AuditCommandLog.h>

#include <cstdio>

namespace nvlaudit {

namespace {

// The fewest bytes of one target (three empty texts) and one parameter (two empty texts).
constexpr std::size_t c_nMinTargetBytes = 12;
constexpr std::size_t c_nMinParameterBytes = 8;
constexpr unsigned char c_bVersion = 1;

std::string Format(const char* format, double a) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, a);
    return buffer;
}

std::string Format(const char* format, double a, double b) {
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

std::string ParameterText(const nvlstatus::CControlParam& param) {
    using nvlstatus::CControlParam;
    switch (param.GetParamType()) {
        case CControlParam::PT_Bool:
            return param.GetBool() ? "True" : "False";
        case CControlParam::PT_Int:
            return std::to_string(param.GetInt());
        case CControlParam::PT_Double:
            return Format("%f", param.GetDouble());
        case CControlParam::PT_String:
            return param.GetString();
        case CControlParam::PT_IntRange:
            return std::to_string(param.GetIntLower()) + " - " +
                   std::to_string(param.GetIntUpper());
        case CControlParam::PT_DoubleRange:
            return Format("%f - %f", param.GetDoubleLower(), param.GetDoubleUpper());
        default:
            return std::string();
    }
}

}  // namespace

void CAuditCommandIdentification::Stream(btl::IBTLOutStream& out) const {
    out.WriteUInt64(m_controlId);
    out.WriteUInt64(m_commandId);
}

void CAuditCommandIdentification::Stream(btl::IBTLInStream& in) {
    in.ReadUInt64(m_controlId);
    in.ReadUInt64(m_commandId);
}

CAuditCommandLog::CAuditCommandLog(const CAuditCommandLog& other)
    : IAuditCommandLog(other),
      btl::IBTLPersist(other),
      m_type(other.m_type),
      m_user(other.m_user),
      m_time(other.m_time),
      m_description(other.m_description),
      m_targets(other.m_targets),
      m_parameters(other.m_parameters),
      m_identification(other.m_identification
                           ? std::make_unique<CAuditCommandIdentification>(*other.m_identification)
                           : nullptr) {}

CAuditCommandLog& CAuditCommandLog::operator=(const CAuditCommandLog& other) {
    if (this != &other) {
        CAuditCommandLog copy(other);
        m_type = copy.m_type;
        m_user = std::move(copy.m_user);
        m_time = copy.m_time;
        m_description = std::move(copy.m_description);
        m_targets = std::move(copy.m_targets);
        m_parameters = std::move(copy.m_parameters);
        m_identification = std::move(copy.m_identification);
    }
    return *this;
}

CAuditCommandLog::~CAuditCommandLog() = default;

void CAuditCommandLog::SetCommandId(std::uint64_t controlId, std::uint64_t commandId,
                                    const CAuditCommandIdentification::ItemPath& itemPath) {
    m_identification =
        std::make_unique<CAuditCommandIdentification>(controlId, commandId, itemPath);
}

void CAuditCommandLog::AddCommandTarget(const std::string& handler, const std::string& recordSet,
                                        const std::string& record) {
    m_targets.emplace_back(handler, recordSet, record);
}

void CAuditCommandLog::AddCommandParameter(const std::string& name, const std::string& value) {
    m_parameters.emplace_back(name, value);
}

void CAuditCommandLog::AddParameters(const ControlParams& params) {
    for (const nvlstatus::CControlParam& param : params) {
        AddCommandParameter(std::string(), ParameterText(param));
    }
}

void CAuditCommandLog::GenerateCommandDescription(IAuditCommandIdentificationDecoder* decoder) {
    if (decoder == nullptr || !m_identification) return;
    m_description = decoder->DecodeCommand(*m_identification, m_parameters);
    if (!m_description.empty()) m_identification.reset();
}

void CAuditCommandLog::ReplayEvents(IAuditCommandLog* target) const {
    target->SetCommandType(m_description);
    for (const CAuditCommandTarget& t : m_targets) {
        target->AddCommandTarget(t.GetHandler(), t.GetRecordSet(), t.GetRecord());
    }
    for (const auto& [name, value] : m_parameters) target->AddCommandParameter(name, value);
}

void CAuditCommandLog::Stream(btl::IBTLOutStream& out) const {
    if (m_parameters.size() > c_nMaxParameters) {
        // The count has 16 bits on the wire: a longer list cannot be written faithfully.
        throw CAuditStreamException("An audit command log holds " +
                                    std::to_string(m_parameters.size()) +
                                    " parameters; at most 32767 can be streamed");
    }
    out.WriteUChar(c_bVersion);
    out.WriteUChar(static_cast<unsigned char>(m_type));
    out << m_user;
    StreamAuditTime(out, m_time);
    out.WriteBool(m_identification != nullptr);
    if (m_identification) m_identification->Stream(out);
    out << m_description;
    out.WriteUInt64(m_targets.size());
    for (const CAuditCommandTarget& target : m_targets) target.Stream(out);
    out.WriteShort(static_cast<std::int16_t>(m_parameters.size()));
    for (const auto& [name, value] : m_parameters) out << name << value;
}

void CAuditCommandLog::Stream(btl::IBTLInStream& in) {
    unsigned char version = 0;
    in.ReadUChar(version);
    unsigned char type = 0;
    in.ReadUChar(type);
    m_type = static_cast<EConfigChangeType>(type);
    in >> m_user;
    StreamAuditTime(in, m_time);
    bool hasIdentification = false;
    in.ReadBool(hasIdentification);
    m_identification.reset();
    if (hasIdentification) {
        auto identification = std::make_unique<CAuditCommandIdentification>();
        identification->Stream(in);
        m_identification = std::move(identification);
    }
    in >> m_description;
    std::uint64_t targetCount = 0;
    in.ReadUInt64(targetCount);
    btl::CheckRemaining(in, targetCount, c_nMinTargetBytes);
    m_targets.clear();
    for (std::uint64_t k = 0; k < targetCount; ++k) {
        CAuditCommandTarget target;
        target.Stream(in);
        m_targets.push_back(std::move(target));
    }
    std::int16_t parameterCount = 0;
    in.ReadShort(parameterCount);
    m_parameters.clear();
    if (parameterCount > 0) {
        btl::CheckRemaining(in, static_cast<std::uint64_t>(parameterCount), c_nMinParameterBytes);
    }
    for (std::int16_t k = 0; k < parameterCount; ++k) {
        std::string name;
        std::string value;
        in >> name >> value;
        AddCommandParameter(name, value);
    }
}

}  // namespace nvlaudit
