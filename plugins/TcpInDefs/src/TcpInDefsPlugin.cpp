// The TcpInDefs plug-in: registers the TCP/IP input handler class with the loading kit.
#include "TcpInHandlerClassDef.h"

#include <HcdKit/HcdManager.h>

namespace {

CTcpInHandlerClassDef& Definition() {
    static CTcpInHandlerClassDef definition;
    return definition;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void HCDProc(CHcdInstance* instance) {
    if (instance->CheckCreateMode())
        instance->AttachHcdWrapper(&Definition());
    else
        instance->DetachHcdWrapper(&Definition());
}
