#include <PlexaroCore/ControlParam.h>

#include <cstring>

namespace nvlstatus {

namespace {

template <class T>
T ReadView(const unsigned char* area, std::size_t offset) {
    T value;
    std::memcpy(&value, area + offset, sizeof(T));
    return value;
}

template <class T>
void WriteView(unsigned char* area, std::size_t offset, T value) {
    std::memcpy(area + offset, &value, sizeof(T));
}

}  // namespace

CControlParam::CControlParam() : m_type(PT_None), m_area{} {}

CControlParam::CControlParam(bool value) : m_type(PT_Bool), m_area{} {
    m_area[0] = value ? 1 : 0;
}

CControlParam::CControlParam(int value) : m_type(PT_Int), m_area{} {
    WriteView<std::int32_t>(m_area, 0, value);
}

CControlParam::CControlParam(double value) : m_type(PT_Double), m_area{} {
    WriteView<double>(m_area, 0, value);
}

CControlParam::CControlParam(const std::string& value)
    : m_type(PT_String), m_area{}, m_text(value) {}

CControlParam::CControlParam(const char* value) : CControlParam(std::string(value)) {}

CControlParam::CControlParam(int lower, int upper) : m_type(PT_IntRange), m_area{} {
    WriteView<std::int32_t>(m_area, 0, lower);
    WriteView<std::int32_t>(m_area, 4, upper);
}

CControlParam::CControlParam(double lower, double upper) : m_type(PT_DoubleRange), m_area{} {
    WriteView<double>(m_area, 0, lower);
    WriteView<double>(m_area, 8, upper);
}

void CControlParam::GetVal(bool& value) const {
    value = GetBool();
}
void CControlParam::GetVal(int& value) const {
    value = GetInt();
}
void CControlParam::GetVal(double& value) const {
    value = GetDouble();
}
void CControlParam::GetLower(int& value) const {
    value = GetInt();
}
void CControlParam::GetUpper(int& value) const {
    value = GetIntUpper();
}
void CControlParam::GetLower(double& value) const {
    value = GetDouble();
}
void CControlParam::GetUpper(double& value) const {
    value = GetDoubleUpper();
}

bool CControlParam::GetBool() const {
    return m_area[0] != 0;
}
int CControlParam::GetInt() const {
    return ReadView<std::int32_t>(m_area, 0);
}
double CControlParam::GetDouble() const {
    return ReadView<double>(m_area, 0);
}
int CControlParam::GetIntUpper() const {
    return ReadView<std::int32_t>(m_area, 4);
}
double CControlParam::GetDoubleUpper() const {
    return ReadView<double>(m_area, 8);
}

bool CControlParam::operator==(const CControlParam& other) const {
    return m_type == other.m_type && std::memcmp(m_area, other.m_area, sizeof(m_area)) == 0 &&
           m_text == other.m_text;
}

void CControlParam::Stream(btl::IBTLOutStream& out) const {
    out.WriteUShort(static_cast<std::uint16_t>(m_type));
    out.WriteUChar(m_area[0]);
    out.WriteInt(ReadView<std::int32_t>(m_area, 0));
    out.WriteBytes(m_area, 8);  // the double view, bit for bit
    out << m_text;
    out.WriteInt(ReadView<std::int32_t>(m_area, 0));
    out.WriteInt(ReadView<std::int32_t>(m_area, 4));
    out.WriteBytes(m_area, 8);
    out.WriteBytes(m_area + 8, 8);
}

void CControlParam::Stream(btl::IBTLInStream& in) {
    std::uint16_t type = 0;
    in.ReadUShort(type);
    unsigned char area[16] = {};
    unsigned char byte = 0;
    in.ReadUChar(byte);
    area[0] = byte;
    in.ReadBytes(area, 4);
    in.ReadBytes(area, 8);
    std::string text;
    in >> text;
    in.ReadBytes(area, 4);
    in.ReadBytes(area + 4, 4);
    in.ReadBytes(area, 8);
    in.ReadBytes(area + 8, 8);
    m_type = static_cast<EParamType>(type);
    std::memcpy(m_area, area, sizeof(m_area));
    m_text = std::move(text);
}

}  // namespace nvlstatus
