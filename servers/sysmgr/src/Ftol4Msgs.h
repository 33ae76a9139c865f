#pragma once

// The four messages of the fault-tolerance partner link.

#include <Brantel/BTLException.h>
#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <string>

inline constexpr uint32_t c_ftol4Version = 1;

class CFtol4VersionMsg : public btl::IBTLIpcMsg {
public:
    static constexpr uint32_t c_id = 0;
    uint32_t GetMsgId() const override { return c_id; }
    void Stream(btl::IBTLOutStream& out) const override { out.WriteUInt(version); }
    void Stream(btl::IBTLInStream& in) override { in.ReadUInt(version); }
    uint32_t version = c_ftol4Version;
};

class CFtol4PingMsg : public btl::IBTLIpcMsg {
public:
    static constexpr uint32_t c_id = 1;
    uint32_t GetMsgId() const override { return c_id; }
    void Stream(btl::IBTLOutStream& out) const override { out.WriteUChar(active ? 1 : 0); }
    void Stream(btl::IBTLInStream& in) override {
        unsigned char flag = 0;
        in.ReadUChar(flag);
        active = flag != 0;
    }
    bool active = false;
};

class CFtol4ControlMsg : public btl::IBTLIpcMsg {
public:
    static constexpr uint32_t c_id = 2;
    enum ECommand : uint32_t { eDeactivateRequest = 0, eDeactivationComplete = 1 };
    uint32_t GetMsgId() const override { return c_id; }
    void Stream(btl::IBTLOutStream& out) const override { out.WriteUInt(command); }
    void Stream(btl::IBTLInStream& in) override { in.ReadUInt(command); }
    uint32_t command = 0;
};

class CFtol4IdentityMsg : public btl::IBTLIpcMsg {
public:
    static constexpr uint32_t c_id = 3;
    // Longest name taken from a peer.
    static constexpr uint32_t c_maxName = 1024;
    uint32_t GetMsgId() const override { return c_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteUInt(static_cast<uint32_t>(name.size()));
        out.WriteBytes(name.data(), name.size());
    }
    void Stream(btl::IBTLInStream& in) override {
        uint32_t length = 0;
        in.ReadUInt(length);
        if (length > c_maxName || length > in.GetRemaining())
            throw btl::BTLBufferUnderrunException();
        name.assign(length, '\0');
        in.ReadBytes(name.data(), length);
    }
    std::string name;
};
