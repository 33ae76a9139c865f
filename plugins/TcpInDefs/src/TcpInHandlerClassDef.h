#pragma once
// CTcpInHandlerClassDef: the class definition of "TCPI", the TCP/IP input handler. It is
// string-configured: a handler keeps one handler configuration string, a record set a page
// configuration string and a record-set configuration string (TcpInConfig.h). The class offers
// no change checks, so every configuration change restarts its handlers.
//
// This build has no property pages: the page operations make no page and answer 0. The object
// is a static of the plug-in, used on the caller's thread; it keeps no state between calls.
#include <HcdKit/HcdClassicBases.h>

class CTcpInHandlerClassDef : public IHCDClassicStatic {
public:
    static constexpr std::int32_t kFeatures = 0x41171;
    static constexpr EHelpTopicIds kHelpId = static_cast<EHelpTopicIds>(108);

    CTcpInHandlerClassDef() = default;

private:
    const char* GetClassName() override { return "TCPI"; }
    const char* GetLongName() override { return "TCP Input"; }
    std::int32_t GetFeatures() override { return kFeatures; }
    std::int32_t GetHandConfigSummary(qz::QZString& config, qz::QZString& summary) override;
    int GetTmplConfigSummary(qz::QZString& summary, std::int32_t pageType, qz::QZString config,
                             qz::QZString pageConfig, int dynamic, int dynamicFields) override;
    std::int32_t GetPageTypeInfo(PageTypeInfo*& table) override;
    void GetPageTypeRecords(int pageType, const qz::QZString& pageConfig,
                            std::list<PageTypeRecord>& records) override;
    void DoFieldChooserDialog(CWnd*, bool, qz::QZString, qz::QZString, qz::QZString&, int&, bool,
                              IExtraRecordSetInfo*) override {}
    EHelpTopicIds GetHelpID() override { return kHelpId; }
};
