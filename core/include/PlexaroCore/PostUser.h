#pragma once

// nvldata::CPostUser: who posted a value, as a post user address and a post user ID. A value
// that carries one is tracked. Address 0 and ID 0 together are the invalid post user.
//
// Stream form: the address, then the ID, each 4 bytes unsigned little-endian.

#include <Brantel/BTLPersist.h>

#include <cstdint>

namespace nvldata {

class CPostUser : public btl::IBTLPersist {
public:
    static constexpr std::uint32_t POST_USER_INVALID_ADDRESS = 0;
    static constexpr std::uint32_t POST_USER_INVALID_ID = 0;

    CPostUser() = default;
    CPostUser(std::uint32_t address, std::uint32_t id) : m_address(address), m_id(id) {}
    CPostUser(const CPostUser&) = default;
    CPostUser& operator=(const CPostUser&) = default;
    ~CPostUser() = default;

    CPostUser& SetPostUser(const CPostUser& other) { return *this = other; }
    CPostUser& SetPostUser(std::uint32_t address, std::uint32_t id) {
        m_address = address;
        m_id = id;
        return *this;
    }
    std::uint32_t GetPostUserAddress() const { return m_address; }
    std::uint32_t GetPostUserID() const { return m_id; }
    bool IsValid() const {
        return m_address != POST_USER_INVALID_ADDRESS || m_id != POST_USER_INVALID_ID;
    }

    bool operator==(const CPostUser& other) const {
        return m_address == other.m_address && m_id == other.m_id;
    }
    bool operator!=(const CPostUser& other) const { return !(*this == other); }
    bool operator<(const CPostUser& other) const {
        return m_address != other.m_address ? m_address < other.m_address : m_id < other.m_id;
    }

    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteULong(m_address);
        out.WriteULong(m_id);
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadULong(m_address);
        in.ReadULong(m_id);
    }

private:
    std::uint32_t m_address = POST_USER_INVALID_ADDRESS;
    std::uint32_t m_id = POST_USER_INVALID_ID;
};

}  // namespace nvldata
