#pragma once
// The class definitions of the null and test handlers: NULLI and TESTI (input), NULLO and
// TESTO (output). They have no configuration of their own: no summaries, every field valid,
// four page types, no row records, and the running handler takes every configuration change.
// TESTI and TESTO also set the bit 0x1 of their extended feature word.
//
// This build has no property pages: the handler page operations make no page and answer 0.
// The objects are statics of the plug-in, used on the caller's thread; they keep no state.
#include <HcdKit/HcdClassicBases.h>

#include <string>

// What all four classes share.
class CDUMMYHandlerClassDef : public IHCDClassicDynamic {
protected:
    CDUMMYHandlerClassDef() = default;

private:
    using Action = ::IHcdConfigChangesAction::EConfigChangeAction;

    std::int32_t GetPageTypeInfo(PageTypeInfo*& table) override;
    void GetPageTypeRecords(int, const qz::QZString&, std::list<PageTypeRecord>&) override {}
    void DoFieldChooserDialog(CWnd*, bool, qz::QZString, qz::QZString, qz::QZString&, int&, bool,
                              IExtraRecordSetInfo*) override {}
    Action CheckHandlerPropertyChange(const std::string&, const std::string&) const override;
    Action CheckRecordSetPropertyChange(const std::string&, const std::string&, int, bool,
                                        bool) const override;
    Action CheckRecordChange(const std::string&, const std::string&, bool) const override;
    Action CheckRecordSetChange(const std::string&, const std::string&, int, bool, bool,
                                bool) const override;
    Action CheckFieldChange(const std::string&, const std::string&, bool) const override;
    Action CheckSourceChange(const std::string&, const std::string&, bool) const override;
};

// The two input classes; never registered itself.
class CDUMMYIHandlerClassDef : public CDUMMYHandlerClassDef {
public:
    static constexpr std::int32_t kFeatures = 0x20444071;

protected:
    CDUMMYIHandlerClassDef() = default;
    std::int32_t GetFeatures() override { return kFeatures; }
};

// The two output classes; never registered itself.
class CDUMMYOHandlerClassDef : public CDUMMYHandlerClassDef {
public:
    static constexpr std::int32_t kFeatures = 0x04A00862;

protected:
    CDUMMYOHandlerClassDef() = default;
    std::int32_t GetFeatures() override { return kFeatures; }
};

class CNullIoHandlerClassDef : public CDUMMYIHandlerClassDef {
private:
    const char* GetClassName() override { return "NULLI"; }
    const char* GetLongName() override { return "Null Input"; }
};

class CLoopTestInHandlerClassDef : public CDUMMYIHandlerClassDef {
public:
    static constexpr std::int32_t kFeatures = 0x20546071;
    CLoopTestInHandlerClassDef() { GetIdentity()->AddExtendedFeatures(0x1); }

private:
    const char* GetClassName() override { return "TESTI"; }
    const char* GetLongName() override { return "TEST Input"; }
    std::int32_t GetFeatures() override { return kFeatures; }
};

class CNULLOHandlerClassDef : public CDUMMYOHandlerClassDef {
private:
    const char* GetClassName() override { return "NULLO"; }
    const char* GetLongName() override { return "Null Output"; }
};

class CTESTOHandlerClassDef : public CDUMMYOHandlerClassDef {
public:
    static constexpr std::int32_t kFeatures = 0x04A02862;
    CTESTOHandlerClassDef() { GetIdentity()->AddExtendedFeatures(0x1); }

private:
    const char* GetClassName() override { return "TESTO"; }
    const char* GetLongName() override { return "TEST Output"; }
    std::int32_t GetFeatures() override { return kFeatures; }
};
