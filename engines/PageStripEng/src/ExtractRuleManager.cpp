#include <Brantel/BTLLogging.h>

#include "PLXPageStripEngine/ExtractRules.h"

CExtractRuleManager* CExtractRuleManager::m_pInstance = nullptr;

CExtractRuleManager::CExtractRuleManager() {
    LoadRules("Base", &BaseExtractRuleFactory);
}

CExtractRuleManager::~CExtractRuleManager() {
    for (auto& [name, rules] : m_modules)
        for (IExtractRule* r : rules) r->Release();
}

void CExtractRuleManager::Initialize() {
    if (m_pInstance != nullptr) {
        btl::LogFatal("LOGIC ERROR: CExtractRuleManager::Initialize() called more than once");
        delete m_pInstance;
    }
    m_pInstance = new CExtractRuleManager();
}

void CExtractRuleManager::Shutdown() {
    if (m_pInstance == nullptr) {
        btl::LogFatal(
            "LOGIC ERROR: CExtractRuleManager::Shutdown() called before "
            "CExtractRuleManager::Initialize()");
        return;
    }
    delete m_pInstance;
    m_pInstance = nullptr;
}

void CExtractRuleManager::LoadRules(const char* module, ExtractRuleFactory factory) {
    const int32_t count = factory(-1, nullptr);
    if (count <= 0) return;
    auto& list = m_modules[module];
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        IExtractRule* rule = nullptr;
        factory(i, &rule);
        if (rule != nullptr) list.push_back(rule);
    }
}

IExtractRule* CExtractRuleManager::GetRule(const qz::QZString& module, int id) const {
    auto it = m_modules.find(std::string(module.data(), module.length()));
    if (it == m_modules.end()) return nullptr;
    if (id < 0 || static_cast<size_t>(id) >= it->second.size()) throw qz::QZBoundsErr();
    return it->second[static_cast<size_t>(id)];
}

void CExtractRuleManager::StartEnumeration() {
    m_it = m_modules.begin();
    m_index = 0;
    m_enumerating = true;
    while (m_it != m_modules.end() && m_it->second.empty()) ++m_it;
    if (m_it == m_modules.end()) m_enumerating = false;
}

int CExtractRuleManager::ItNext() {
    ++m_it;
    m_index = 0;
    while (m_it != m_modules.end() && m_it->second.empty()) ++m_it;
    if (m_it == m_modules.end()) {
        m_enumerating = false;
        return 0;
    }
    return 1;
}

int CExtractRuleManager::GetNextRule(qz::QZString& module, int& id, qz::QZString& name,
                                     ExRule_Type& type) {
    if (!m_enumerating) return 0;
    IExtractRule* rule = m_it->second[static_cast<size_t>(m_index)];
    module = qz::QZString(m_it->first.data(), m_it->first.size());
    id = m_index;
    name = rule->GetName();
    type = static_cast<ExRule_Type>(rule->GetType());
    if (static_cast<size_t>(++m_index) >= m_it->second.size()) ItNext();
    return 1;
}
