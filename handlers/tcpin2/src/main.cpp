#include "TcpIn2Handler.h"

int main() {
    CTcpIn2 handler;
    return handler.Run();
}
