// Test plug-in whose HCDProc throws.
#include <HcdKit/HcdManager.h>

#include <stdexcept>

extern "C" void HCDProc(CHcdInstance*) {
    throw std::runtime_error("test plug-in refuses to load");
}
