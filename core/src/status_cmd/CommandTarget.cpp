#include <PlexaroCore/CommandTarget.h>

#include <algorithm>

namespace nvlstatus {

void CCommandTarget::Stream(btl::IBTLOutStream& out) const {
    out.WriteUInt64(size());
    for (std::uint64_t index : GetIdentifierVec()) out.WriteUInt64(index);
    out.WriteUInt(m_dwIdentifier);
    out.WriteInt(m_nRecSet);
    out << m_record;
}

void CCommandTarget::Stream(btl::IBTLInStream& in) {
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, sizeof(std::uint64_t));
    reserve(size() + std::min<std::uint64_t>(count, 4096));
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t index = 0;
        in.ReadUInt64(index);
        push_back(index);
    }
    in.ReadUInt(m_dwIdentifier);
    in.ReadInt(m_nRecSet);
    in >> m_record;
}

}  // namespace nvlstatus
