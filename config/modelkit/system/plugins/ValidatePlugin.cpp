// Handler classes for the validation tests: VIN (input, one 80 x 25 page type, at most three
// fields in a static record set, a summary that reports "Not Configured" for the handler
// configuration string "unset", and a record set named "CLASH" that does not group) and VOUT
// (output).
#include <HcdKit/HcdManager.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>

#include <string>

namespace {

class Identity : public IHcdIdentity {
public:
    Identity(const char* name, bool input) : m_name(name), m_input(input) {}
    const char* GetClassNameA() const override { return m_name; }
    const char* GetLongName() const override { return m_name; }
    void IdentityInitialiser() override {
        if (m_input)
            InitInputDefaultFeatures();
        else
            InitOutputDefaultFeatures();
    }

private:
    const char* m_name;
    bool m_input;
};

PageTypeInfo g_pageTypes[] = {{"P80", 25, 80}};

class Generic : public IHcdGeneric {
public:
    std::int32_t GetPageTypeInfo(PageTypeInfo*& table) const override {
        table = g_pageTypes;
        return 1;
    }
    EHelpTopicIds GetHelpID() const override { return HelpTopicDefault; }
};

class Summary : public IHcdSummary {
public:
    bool GetHandConfigSummary(const CPrivateProperty& bag, HcdSummaryList& lines) const override {
        const auto* handler = dynamic_cast<const CNuvolar3HandlerProps*>(&bag);
        if (handler != nullptr && handler->GetConfigString() == "unset")
            lines.emplace_back("Not", "Configured");
        else
            lines.emplace_back("Feed", "Test");
        return true;
    }
    bool GetRecordSetConfigSummary(const CPrivateProperty&, HcdSummaryList&, std::int32_t, bool,
                                   bool) const override {
        return true;
    }
};

class Validation : public IHcdValidation {
public:
    bool IsFieldValid(const std::string&, bool, bool, std::string&, const CPrivateProperty&,
                      const std::string&, IHcdRecordSetCallbackIf*) const override {
        return true;
    }
    bool IsRecordValid(const std::string&, bool, bool, std::string&) const override { return true; }
    int GetMaxFields(bool pageBased, bool dynamic) const override {
        return pageBased || dynamic ? -1 : 3;
    }
    void StartHandlerRecordSetGrouping(const std::string&) override {}
    bool IsRecordSetGroupingCorrect(const std::string& name, IHcdRecordSetValidationIf*) override {
        return name != "CLASH";
    }
};

Identity g_inIdentity("VIN", true);
Identity g_outIdentity("VOUT", false);
Generic g_generic;
Summary g_summary;
Validation g_validation;
CHcdWrapper g_in(&g_inIdentity, nullptr, &g_generic, &g_summary, &g_validation, nullptr, nullptr,
                 nullptr, nullptr, nullptr);
CHcdWrapper g_out(&g_outIdentity, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);

}  // namespace

extern "C" void HCDProc(CHcdInstance* instance) {
    if (instance->CheckCreateMode()) {
        instance->AttachHcdWrapper(&g_in);
        instance->AttachHcdWrapper(&g_out);
    } else {
        instance->DetachHcdWrapper(&g_in);
        instance->DetachHcdWrapper(&g_out);
    }
}
