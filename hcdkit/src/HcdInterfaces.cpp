#include "HcdKit/HcdInterfaces.h"

CHcdIdentity::CHcdIdentity(const IHcdIdentity& identity)
    : IHcdIdentity(identity),
      m_className(identity.GetClassNameA()),
      m_longName(identity.GetLongName()),
      m_ftolPorts(identity.GetNumFtolPorts()) {}

namespace {
const char* const kFormatText = "Persisted data format version is unrecognised";

std::size_t DescribeVersionZero(unsigned short formatVersion) {
    if (formatVersion != 0) throw IHcdDataPersistence::CFormatException();
    return 0;
}
}  // namespace

IHcdDataPersistence::CFormatException::CFormatException() : m_text(kFormatText) {}

IHcdDataPersistence::CFormatException::CFormatException(const std::string& detail)
    : m_text(std::string(kFormatText) + ": " + detail) {}

std::size_t IHcdDataPersistence::GetRecordPersistDataDescription(HcdDescriptionLines&,
                                                                 unsigned short formatVersion, bool,
                                                                 const unsigned char*,
                                                                 std::size_t) const {
    return DescribeVersionZero(formatVersion);
}

std::size_t IHcdDataPersistence::GetFieldDefPersistDataDescription(HcdDescriptionLines&,
                                                                   unsigned short formatVersion,
                                                                   bool, const unsigned char*,
                                                                   std::size_t) const {
    return DescribeVersionZero(formatVersion);
}

std::size_t IHcdDataPersistence::GetFieldPersistDataDescription(HcdDescriptionLines&,
                                                                unsigned short formatVersion, bool,
                                                                const unsigned char*,
                                                                std::size_t) const {
    return DescribeVersionZero(formatVersion);
}
