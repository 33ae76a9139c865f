// The DummyOutDefs plug-in: registers the null and test handler classes with the loading kit,
// in the order TESTO, TESTI, NULLO, NULLI, and removes them in the same order.
#include "DummyHandlerClassDefs.h"

#include <HcdKit/HcdManager.h>

#include <array>

namespace {

// Built on first use; destroyed when the module is unloaded.
std::array<CHcdWrapper*, 4> Definitions() {
    static CTESTOHandlerClassDef testOut;
    static CLoopTestInHandlerClassDef testIn;
    static CNULLOHandlerClassDef nullOut;
    static CNullIoHandlerClassDef nullIn;
    return {&testOut, &testIn, &nullOut, &nullIn};
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void HCDProc(CHcdInstance* instance) {
    for (CHcdWrapper* definition : Definitions()) {
        if (instance->CheckCreateMode())
            instance->AttachHcdWrapper(definition);
        else
            instance->DetachHcdWrapper(definition);
    }
}
