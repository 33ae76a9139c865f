#include "Brantel/BTLIpcFactory.h"

#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLIpcSocketWin.h"

namespace btl {
namespace {

constexpr uint32_t c_nTcpListenBacklog = 16;

}  // namespace

IBTLIpcConnector* BTLIpcFactory::CreateConnector(BTLIpcAddress::EProtocol protocol,
                                                 bool windowMessages) {
    switch (protocol) {
        case BTLIpcAddress::eProtocolTcp:
            if (windowMessages) return new BTLIpcSocketWinConnector;
            return new BTLIpcSocketConnector;
        case BTLIpcAddress::eProtocolLx:
            if (windowMessages) return nullptr;
            return new BTLIpcLxConnector;
        case BTLIpcAddress::eProtocolShmem:
            if (windowMessages) return nullptr;
            return new BTLIpcSharedMemConnector;
        default:
            return nullptr;
    }
}

IBTLIpcConnector* BTLIpcFactory::CreateConnector(const BTLIpcAddress& address,
                                                 bool windowMessages) {
    return CreateConnector(address.GetProtocol(), windowMessages);
}

IBTLIpcAcceptor* BTLIpcFactory::CreateAcceptor(BTLIpcAddress::EProtocol protocol,
                                               bool windowMessages) {
    switch (protocol) {
        case BTLIpcAddress::eProtocolTcp:
            if (windowMessages) return new BTLIpcSocketWinAcceptor(c_nTcpListenBacklog);
            return new BTLIpcSocketAcceptor(c_nTcpListenBacklog);
        case BTLIpcAddress::eProtocolLx:
            if (windowMessages) return nullptr;
            return new BTLIpcLxAcceptor;
        case BTLIpcAddress::eProtocolShmem:
            if (windowMessages) return nullptr;
            return new BTLIpcSharedMemAcceptor;
        default:
            return nullptr;
    }
}

IBTLIpcAcceptor* BTLIpcFactory::CreateAcceptor(const BTLIpcAddress& address, bool windowMessages) {
    return CreateAcceptor(address.GetProtocol(), windowMessages);
}

}  // namespace btl
