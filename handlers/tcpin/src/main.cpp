// TCPIHand: the TCP/IP input handler program. Argument 1 the handler ID, argument 2 its name.

#include "TcpInHandler.h"

int main() {
    // Made here rather than as a static object, so that nothing runs before main.
    CTcpIn handler;
    return handler.Run();
}
