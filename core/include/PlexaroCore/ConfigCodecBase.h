#pragma once

// nvlcfg::CConfigCodecBase: what the codecs of the configuration links share. A codec wraps one
// open connection (not owned) in a framed message driver (write mode 0, queue figure 16) that
// it owns and whose sink it is; it turns calls into messages (ConfigMsgs.h) and received
// messages into calls of its sink. A codec keeps no state of the conversation.
//
// A received body that does not decode (shorter than its fields, a count beyond the bytes
// sent) throws out of the read notification: the driver logs it and drops that link, and the
// sink hears OnClosed. Nothing the peer sends ends the process.
//
// Read notifications run on the thread that drives the connection; sends may come from other
// threads of the process and rely on the driver's write lock. Destroying the codec destroys
// the driver and leaves the connection to its owner.

#include <Brantel/BTLIpcMsgDriverEx.h>

#include <cstdint>
#include <memory>

namespace btl {
class IBTLIpcIO;
}

namespace nvlcfg {

class CConfigCodecBase : public btl::IBTLIpcMsgDriverExSink {
public:
    CConfigCodecBase(const CConfigCodecBase&) = delete;
    CConfigCodecBase& operator=(const CConfigCodecBase&) = delete;
    ~CConfigCodecBase() override;

    btl::IBTLIpcIO* GetIpcIO() { return m_driver->GetIpcIO(); }
    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_driver; }

    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

protected:
    explicit CConfigCodecBase(btl::IBTLIpcIO* io);

    void Write(const btl::IBTLIpcMsg& message) { m_driver->WriteMsg(message); }
    // Answers an unknown message with the incorrect-version message (version 1).
    void AnswerIncorrectVersion();
    virtual void OnLinkClosed() = 0;

private:
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

}  // namespace nvlcfg
