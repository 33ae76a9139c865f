// Test plug-in with two handler classes: TIN (input, one fault-tolerance port) and TOUT
// (output). Their change-impact answers are scripted by the texts they are shown:
//  - a handler or record set configuration containing "restart" cannot be taken while running;
//  - a record set configuration containing "dropadd" asks for the record set to be re-added;
//  - a record set whose configuration contains "fixed" cannot be added or removed while running;
//  - a field length beyond 100 asks for the field to be re-added.
// When unloaded it prints how many classes it detached.
#include <HcdKit/HcdManager.h>

#include <cstdio>
#include <string>

namespace {

using Action = IHcdConfigChangesAction::EConfigChangeAction;

bool Has(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

class ScriptedChanges : public IHcdConfigChangesAction {
public:
    Action CheckHandlerPropertyChange(const std::string&, const std::string& n) const override {
        return Has(n, "restart") ? RestartRequired : ApplyDynamically;
    }
    Action CheckRecordSetPropertyChange(const std::string&, const std::string& n, int, bool,
                                        bool) const override {
        if (Has(n, "restart")) return RestartRequired;
        return Has(n, "dropadd") ? DropAndAddItem : ApplyDynamically;
    }
    Action CheckRecordChange(const std::string&, const std::string&, bool) const override {
        return ApplyDynamically;
    }
    Action CheckRecordSetChange(const std::string&, const std::string& config, int, bool, bool,
                                bool) const override {
        return Has(config, "fixed") ? RestartRequired : ApplyDynamically;
    }
    Action CheckFieldChange(const std::string&, const std::string&, bool) const override {
        return ApplyDynamically;
    }
    Action CheckSourceChange(const std::string&, const std::string&, bool) const override {
        return ApplyDynamically;
    }
    Action CheckFieldLengthChange(const std::string&, const std::string&, std::int32_t,
                                  std::int32_t n) const override {
        return n > 100 ? DropAndAddItem : ApplyDynamically;
    }
};

class Identity : public IHcdIdentity {
public:
    Identity(const char* name, const char* longName, bool input)
        : m_name(name), m_longName(longName), m_input(input) {}
    const char* GetClassNameA() const override { return m_name; }
    const char* GetLongName() const override { return m_longName; }
    void IdentityInitialiser() override {
        if (m_input) {
            InitInputDefaultFeatures();
            AddFeatures(FtolPort);
        } else {
            InitOutputDefaultFeatures();
        }
    }

private:
    const char* m_name;
    const char* m_longName;
    bool m_input;
};

ScriptedChanges g_changes;
Identity g_inIdentity("TIN", "Test input", true);
Identity g_outIdentity("TOUT", "Test output", false);
CHcdWrapper g_in(&g_inIdentity, nullptr, nullptr, nullptr, nullptr, &g_changes, nullptr, nullptr,
                 nullptr, nullptr);
CHcdWrapper g_out(&g_outIdentity, nullptr, nullptr, nullptr, nullptr, &g_changes, nullptr, nullptr,
                  nullptr, nullptr);

}  // namespace

extern "C" void HCDProc(CHcdInstance* instance) {
    if (instance->CheckCreateMode()) {
        instance->AttachHcdWrapper(&g_in);
        instance->AttachHcdWrapper(&g_out);
        instance->AttachHcdWrapper(&g_out);  // a second attach of one record changes nothing
    } else {
        instance->DetachHcdWrapper(&g_in);
        instance->DetachHcdWrapper(&g_out);
        std::printf("good.hcd cleanup: detached 2 classes\n");
        std::fflush(stdout);
    }
}
