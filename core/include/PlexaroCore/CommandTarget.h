#pragma once

// nvlstatus::CCommandTarget: the status item a control command addresses, by machine-readable
// ID (the indices from the top item down) or, when that is empty, by DWORD identifier; and,
// within a handler, the record set and record it applies to.
//
// Stream form: the ID's count (unsigned 64-bit) and indices (unsigned 64-bit each), the DWORD
// identifier (32 bits), the record set (signed 32 bits) and the record name (32-bit length +
// bytes). Reading appends the indices to the ID, so a target is read into a fresh object; a
// count larger than the bytes left throws btl::BTLBufferUnderrunException before allocating.

#include <Brantel/BTLContainers.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvlstatus {

class CCommandTarget : public btl::BTLVector<std::uint64_t, btl::NotPersistent> {
public:
    static constexpr std::uint32_t c_nNoIdentifier = 0xFFFFFFFFu;
    static constexpr std::int32_t c_nNoRecSet = -1;

    CCommandTarget() = default;
    explicit CCommandTarget(std::uint32_t identifier) : m_dwIdentifier(identifier) {}
    CCommandTarget(std::uint32_t identifier, std::int32_t recSet)
        : m_dwIdentifier(identifier), m_nRecSet(recSet) {}
    CCommandTarget(std::uint32_t identifier, std::int32_t recSet, const std::string& record)
        : m_dwIdentifier(identifier), m_nRecSet(recSet), m_record(record) {}
    explicit CCommandTarget(const std::vector<std::uint64_t>& id) { Assign(id); }
    CCommandTarget(const std::vector<std::uint64_t>& id, std::int32_t recSet) : m_nRecSet(recSet) {
        Assign(id);
    }
    CCommandTarget(const std::vector<std::uint64_t>& id, std::int32_t recSet,
                   const std::string& record)
        : m_nRecSet(recSet), m_record(record) {
        Assign(id);
    }
    CCommandTarget(const CCommandTarget&) = default;
    CCommandTarget& operator=(const CCommandTarget&) = default;

    bool IsDWORDBasedIdentifier() const { return empty(); }
    const std::vector<std::uint64_t>& GetIdentifierVec() const { return *this; }
    std::uint32_t GetIdentifierDw() const { return m_dwIdentifier; }
    std::int32_t GetRecSet() const { return m_nRecSet; }
    const std::string& GetRecord() const { return m_record; }

    bool operator==(const CCommandTarget& other) const {
        return GetIdentifierVec() == other.GetIdentifierVec() &&
               m_dwIdentifier == other.m_dwIdentifier && m_nRecSet == other.m_nRecSet &&
               m_record == other.m_record;
    }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

private:
    void Assign(const std::vector<std::uint64_t>& id) { std::vector<std::uint64_t>::operator=(id); }

    std::uint32_t m_dwIdentifier = c_nNoIdentifier;
    std::int32_t m_nRecSet = c_nNoRecSet;
    std::string m_record;
};

}  // namespace nvlstatus
