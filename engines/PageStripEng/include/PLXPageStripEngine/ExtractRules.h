#pragma once

// Extract rules turn the text of one page cell into zero, one or two values, checking it on
// the way. CExtractRuleManager is the process-wide registry of rules by module; the library
// registers module "Base" with eight built-in rules (IDs 0 to 7). Initialize it once per
// process before any stripping and Shutdown it once after; it has no lock, and every call
// comes from the one thread that strips pages. Rules hold no state.
//
// A rule reports a bad cell by returning 0 with a message; it never throws for bad text.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "PLXPageStripEngine/PageStripTypes.h"

enum ExRule_Type { ExRule_Label = 1, ExRule_Data = 2 };
enum ExParam_Type { ExParam_Integer = 1, ExParam_Float = 2, ExParam_Text = 3, ExParam_Choice = 4 };

class IExtractRule {
public:
    virtual void Release() = 0;
    virtual const char* GetName() = 0;
    virtual int GetType() = 0;
    virtual const char* GetDescription() = 0;
    virtual int GetParamCount() = 0;
    virtual const char* GetParamName(int index) = 0;
    virtual int GetParamType(int index) = 0;
    // Appends the offered values: the default first, for a choice every choice.
    virtual void GetParamValues(int index, CTextVec& values) = 0;
    // 1 with the values appended, or 0 with error set and nothing appended.
    virtual int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                        qz::QZString& error) = 0;

protected:
    ~IExtractRule() = default;
};

// A module's factory: index -1 answers the rule count; any other index stores that rule.
using ExtractRuleFactory = int32_t (*)(int32_t index, IExtractRule** rule);

// The factory of module "Base".
int32_t BaseExtractRuleFactory(int32_t index, IExtractRule** rule);

class CExtractRuleManager {
public:
    static void Initialize();
    static void Shutdown();
    static CExtractRuleManager* Instance() { return m_pInstance; }

    // The rule, or null for a module that is not registered; an ID outside the module's list
    // throws qz::QZBoundsErr.
    IExtractRule* GetRule(const qz::QZString& module, int id) const;
    void StartEnumeration();
    int GetNextRule(qz::QZString& module, int& id, qz::QZString& name, ExRule_Type& type);

    CExtractRuleManager(const CExtractRuleManager&) = delete;
    CExtractRuleManager& operator=(const CExtractRuleManager&) = delete;

private:
    CExtractRuleManager();
    ~CExtractRuleManager();
    void LoadRules(const char* module, ExtractRuleFactory factory);
    int ItNext();

    using RuleMap = std::unordered_map<std::string, std::vector<IExtractRule*>>;
    RuleMap m_modules;
    bool m_enumerating = false;
    RuleMap::iterator m_it;
    int32_t m_index = 0;

    static CExtractRuleManager* m_pInstance;
};
