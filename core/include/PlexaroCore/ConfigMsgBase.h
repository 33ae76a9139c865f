#pragma once

// The building blocks of the configuration link messages (ConfigMsgs.h): the message base with
// its fixed ID, the field writers and readers of the bodies, the holder of a member a message
// may own, the image notification, and the process-wide request ID counter.
//
// Field encodings: int32 (4 bytes), bool (1), int64 (8), uint16 (2), string (32-bit length and
// the bytes), vectors (unsigned 64-bit count and the elements), transactions (their own stream).

#include <PlexaroCore/ConfigXact.h>

#include <Brantel/BTLContainers.h>
#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {

// The kinds of a subscription: a handler (named by its handler name) or the Kernel.
enum SubscrType : std::int32_t { SubscrHandler = 0, SubscrKernel = 1 };

// What a publish carries: the initial image, or an update.
enum PublishType : std::int32_t { PublishImage = 0, PublishUpdate = 1 };

// The failure codes of the editor link; their meanings belong to the Configuration Server and
// the editors, which may use any 32-bit value.
enum EditorFailureCode : std::int32_t {};

// One configuration image that changed, for the receiver to refresh.
class CImageNotification : public btl::IBTLPersist {
public:
    CImageNotification() = default;
    CImageNotification(const std::string& name, std::int32_t id) : m_name(name), m_id(id) {}
    CImageNotification(const CImageNotification&) = default;
    CImageNotification& operator=(const CImageNotification&) = default;
    virtual ~CImageNotification() = default;

    const std::string& GetName() const { return m_name; }
    std::int32_t GetId() const { return m_id; }
    bool operator==(const CImageNotification& other) const {
        return m_name == other.m_name && m_id == other.m_id;
    }

    void Stream(btl::IBTLOutStream& out) const override {
        out << m_name;
        out.WriteInt(m_id);
    }
    void Stream(btl::IBTLInStream& in) override {
        in >> m_name;
        in.ReadInt(m_id);
    }

private:
    std::string m_name;
    std::int32_t m_id = 0;
};

// The image notifications of a publish: an unsigned 64-bit count, then each notification.
class CImageNotificationList final
    : public btl::BTLVector<CImageNotification, btl::Persistent<CImageNotification>> {
public:
    using BTLVector::BTLVector;
};

// The next request ID of this process (1 first), shared by every configuration link codec;
// safe from any thread.
std::int32_t NextConfigRequestId();

}  // namespace nvlcfg

namespace cfgmsg {

// The protocol version the configuration links answer an unknown message with.
inline constexpr std::uint16_t c_nConfigProtocolVersion = 1;

// Tag of the constructors that prepare a message for reading (owned members allocated).
struct ForReading {};

template <std::uint32_t Id>
class TConfigMsg : public btl::IBTLIpcMsg {
public:
    static constexpr std::uint32_t c_msgId = Id;
    std::uint32_t GetMsgId() const override { return Id; }
};

// A member held by pointer: borrowed from the sender's caller, or allocated for reading and
// owned (deleted with the message unless taken out first).
template <class T>
class TOwnedMember {
public:
    TOwnedMember() = default;
    explicit TOwnedMember(ForReading) : m_ptr(new T()), m_owns(true) {}
    TOwnedMember(const TOwnedMember&) = delete;
    TOwnedMember& operator=(const TOwnedMember&) = delete;
    ~TOwnedMember() {
        if (m_owns) delete m_ptr;
    }

    // Replaces the member by a new empty object that it owns.
    void Allocate() {
        Reset();
        m_ptr = new T();
        m_owns = true;
    }
    void Borrow(const T* object) {
        Reset();
        m_ptr = const_cast<T*>(object);
    }
    // The object, or null.
    const T* Get() const { return m_ptr; }
    T* Get() { return m_ptr; }
    bool IsOwned() const { return m_owns; }
    // Hands an owned object over; null when the member only borrows.
    std::unique_ptr<T> Take() {
        if (!m_owns) return nullptr;
        std::unique_ptr<T> taken(m_ptr);
        m_ptr = nullptr;
        m_owns = false;
        return taken;
    }

private:
    void Reset() {
        if (m_owns) delete m_ptr;
        m_ptr = nullptr;
        m_owns = false;
    }

    T* m_ptr = nullptr;
    bool m_owns = false;
};

namespace fields {

inline void Put(btl::IBTLOutStream& out, std::int32_t v) {
    out.WriteInt(v);
}
inline void Put(btl::IBTLOutStream& out, bool v) {
    out.WriteBool(v);
}
inline void Put(btl::IBTLOutStream& out, std::int64_t v) {
    out.WriteInt64(v);
}
inline void Put(btl::IBTLOutStream& out, std::uint16_t v) {
    out.WriteUShort(v);
}
inline void Put(btl::IBTLOutStream& out, const std::string& v) {
    out << v;
}
// A missing member writes the empty form of its kind.
template <class T>
void Put(btl::IBTLOutStream& out, const TOwnedMember<T>& v) {
    if (v.Get() != nullptr) {
        v.Get()->Stream(out);
    } else {
        T().Stream(out);
    }
}

inline void Get(btl::IBTLInStream& in, std::int32_t& v) {
    in.ReadInt(v);
}
inline void Get(btl::IBTLInStream& in, bool& v) {
    in.ReadBool(v);
}
inline void Get(btl::IBTLInStream& in, std::int64_t& v) {
    in.ReadInt64(v);
}
inline void Get(btl::IBTLInStream& in, std::uint16_t& v) {
    in.ReadUShort(v);
}
inline void Get(btl::IBTLInStream& in, std::string& v) {
    in >> v;
}
// Reads into the member; a message not prepared for reading reads into a new owned object.
template <class T>
void Get(btl::IBTLInStream& in, TOwnedMember<T>& v) {
    if (!v.IsOwned()) v.Allocate();
    v.Get()->Stream(in);
}

template <class... F>
void PutAll(btl::IBTLOutStream& out, const F&... f) {
    (Put(out, f), ...);
}
template <class... F>
void GetAll(btl::IBTLInStream& in, F&... f) {
    (Get(in, f), ...);
}

}  // namespace fields

}  // namespace cfgmsg
