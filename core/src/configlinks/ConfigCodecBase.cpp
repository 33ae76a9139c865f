#include <PlexaroCore/ConfigCodecBase.h>
#include <PlexaroCore/ConfigMsgs.h>

#include <Brantel/BTLIpcDriverTypes.h>

namespace nvlcfg {

namespace {
constexpr std::size_t c_nQueueFigure = 16;
}

CConfigCodecBase::CConfigCodecBase(btl::IBTLIpcIO* io)
    : m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this,
                                                        c_nQueueFigure)) {}

CConfigCodecBase::~CConfigCodecBase() = default;

void CConfigCodecBase::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    OnLinkClosed();
}

void CConfigCodecBase::AnswerIncorrectVersion() {
    cfgmsg::CIncorrectVersionMsg answer;
    answer.version = cfgmsg::c_nConfigProtocolVersion;
    Write(answer);
}

}  // namespace nvlcfg
