// Test plug-in defining class TDUP; built twice with different long names.
#include <HcdKit/HcdManager.h>

namespace {
class Identity : public IHcdIdentity {
public:
    Identity() : IHcdIdentity(CHandlerFeatureMask::OutputDefault) {}
    const char* GetClassNameA() const override { return "TDUP"; }
    const char* GetLongName() const override { return DUP_LONG_NAME; }
};
Identity g_identity;
CHcdWrapper g_wrapper(&g_identity, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr);
}  // namespace

extern "C" void HCDProc(CHcdInstance* instance) {
    if (instance->CheckCreateMode())
        instance->AttachHcdWrapper(&g_wrapper);
    else
        instance->DetachHcdWrapper(&g_wrapper);
}
