#pragma once

// Creates the connector or acceptor for the protocol of a transport address. Programs create
// connectors and acceptors only here, so the protocol of every link is chosen by the address
// text in the runtime parameters alone.
//
//   protocol         windowMessages  connector               acceptor
//   eProtocolTcp     false           BTLIpcSocketConnector   BTLIpcSocketAcceptor (backlog 16)
//   eProtocolLx      false           BTLIpcLxConnector       BTLIpcLxAcceptor
//   eProtocolShmem   false           BTLIpcSharedMemConnector BTLIpcSharedMemAcceptor
//   eProtocolTcp     true            BTLIpcSocketWinConnector BTLIpcSocketWinAcceptor (16)
//   anything else                    null
//
// windowMessages asks for the variant for owners without an event manager, which exists for TCP
// only. The result is new and owned by the caller, who deletes it through the virtual
// destructor; nothing is registered, connected or opened. A null result is the caller's own
// failed attempt (it logs it). Constructors may throw BTLEvtCreateException when the system
// has no descriptors left.

#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"

namespace btl {

class BTLIpcFactory {
public:
    BTLIpcFactory& operator=(const BTLIpcFactory&) { return *this; }

    static IBTLIpcConnector* CreateConnector(BTLIpcAddress::EProtocol protocol,
                                             bool windowMessages);
    static IBTLIpcConnector* CreateConnector(const BTLIpcAddress& address, bool windowMessages);
    static IBTLIpcAcceptor* CreateAcceptor(BTLIpcAddress::EProtocol protocol, bool windowMessages);
    static IBTLIpcAcceptor* CreateAcceptor(const BTLIpcAddress& address, bool windowMessages);
};

}  // namespace btl
