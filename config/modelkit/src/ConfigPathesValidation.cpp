#include "ConfigModelKit/ConfigPathesValidation.h"

#include <Brantel/BTLProcessUtils.h>
#include <HcdKit/HcdManager.h>
#include <HcdKit/TCDManager.h>
#include <Strandel/QZString.h>
#include <XmlConfigStore/ChainDirImportProps.h>
#include <XmlConfigStore/ChainFileImportProps.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordsetProps.h>
#include <XmlConfigStore/TradeCaptureProps.h>

#include <filesystem>
#include <system_error>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ValidationReaders.h"

namespace fs = std::filesystem;

namespace {

bool HasPrivateConfig(const nvlcfg::CHandler& handler) {
    return !validation::ReadText(handler, nvlcfg::CHandler::PrivCfg).empty();
}

const IHcdPathsValidation* PathsValidator(const nvlcfg::CHandler& handler) {
    return CHcdManager::Instance()->GetHcdPathsValidator(
        validation::ReadText(handler, nvlcfg::CHandler::Class));
}

}  // namespace

CConfigPathesValidation::CConfigPathesValidation()
    : m_schema(std::make_unique<CPrivatePropertyXML>()),
      m_tradeCapture(std::make_unique<CTCDManager>()) {
    m_tradeCapture->Initialize();
}

CConfigPathesValidation::~CConfigPathesValidation() = default;

void CConfigPathesValidation::Reset() {
    m_results.clear();
    m_invalid = false;
    m_config = nullptr;
}

IConfigValidation::EValidationResult CConfigPathesValidation::Validate(nvlcfg::CConfig* config,
                                                                       bool) {
    if (config == nullptr) return Invalid;
    Reset();
    m_config = config;
    if (config->Handlers().GetCount() == 0) {
        m_invalid = m_noHandlers = true;
    } else {
        m_noHandlers = false;
        nvlcfg::CConfigEnumParams params(*this);
        params.SetType(nvlcfg::CConfigEnumParams::Handlers);
        config->Enumerate(params);
    }
    return m_invalid ? ValidWithWarnings : Valid;
}

void CConfigPathesValidation::OnEnumHandler(const nvlcfg::CHandler& handler) {
    if (!HasPrivateConfig(handler)) return;
    m_chainImportDirectory.clear();
    ParseValidateHandlerPathes(handler);
    nvlcfg::CConfigEnumParams params(*this);
    params.SetType(nvlcfg::CConfigEnumParams::HandlerRecordSets);
    params.SetHandler(handler);
    m_config->Enumerate(params);
}

void CConfigPathesValidation::OnEnumRecordSet(const nvlcfg::CHandler& handler,
                                              const nvlcfg::CRecordSet& recordSet) {
    if (!HasPrivateConfig(handler) ||
        validation::ReadText(recordSet, nvlcfg::CRecordSet::PrivCfg).empty())
        return;
    ParseValidateRecordSetPathes(handler, recordSet);
}

void CConfigPathesValidation::ParseValidateHandlerPathes(const nvlcfg::CHandler& handler) {
    const IHcdPathsValidation* validator = PathsValidator(handler);
    if (validator == nullptr) return;
    std::vector<std::string> paths;
    CNuvolar3HandlerProps bag;
    if (GetHandlerProperty(handler, nvlcfg::CHandler::PrivCfg, *m_schema, bag))
        validator->GetHandlerConfigurationPaths(bag, paths);
    GetChainImportDirectory(handler);
    GetTradeCaptureProps(handler, paths);
    if (paths.empty()) return;
    m_results[handler.GetName()].splice(m_results[handler.GetName()].end(),
                                        ValidatePathes(paths, handler.GetName(), eHandlerPath));
}

void CConfigPathesValidation::ParseValidateRecordSetPathes(const nvlcfg::CHandler& handler,
                                                           const nvlcfg::CRecordSet& recordSet) {
    const IHcdPathsValidation* validator = PathsValidator(handler);
    if (validator == nullptr) return;
    std::vector<std::string> paths;
    CRecordsetProps bag;
    if (GetRecordSetProperty(recordSet, nvlcfg::CRecordSet::PrivCfg, *m_schema, bag))
        validator->GetRecordSetConfigurationPaths(bag, paths);
    GetRecordSetChainFilePath(recordSet, paths);
    if (paths.empty()) return;
    m_results[handler.GetName()].splice(m_results[handler.GetName()].end(),
                                        ValidatePathes(paths, recordSet.GetName(), eRecordSetPath));
}

void CConfigPathesValidation::GetChainImportDirectory(const nvlcfg::CHandler& handler) {
    CChainDirImportProps bag;
    if (GetHandlerProperty(handler, nvlcfg::CHandler::ChainImport, *m_schema, bag))
        m_chainImportDirectory = bag.GetConfig().directory;
}

void CConfigPathesValidation::GetRecordSetChainFilePath(const nvlcfg::CRecordSet& recordSet,
                                                        std::vector<std::string>& paths) {
    CChainFileImportProps bag;
    if (!GetRecordSetProperty(recordSet, nvlcfg::CRecordSet::ChainFileImport, *m_schema, bag))
        return;
    const std::string& file = bag.GetConfig().file;
    if (m_chainImportDirectory.empty() || file.empty()) return;
    std::string path = m_chainImportDirectory;
    if (path.back() != '/') path += '/';
    paths.push_back(path + file);
}

void CConfigPathesValidation::GetTradeCaptureProps(const nvlcfg::CHandler& handler,
                                                   std::vector<std::string>& paths) {
    CTradeCaptureProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::TradeCapture, *m_schema, bag)) return;
    const auto& cfg = bag.GetConfig();
    if (!cfg.enabled) return;
    const char* className = m_tradeCapture->FindClassFromImpl(
        qz::QZString(cfg.implementation.c_str(), cfg.implementation.size()));
    if (className != nullptr) m_tradeCapture->GetPaths(className, cfg.sinkConfig, paths);
}

bool CConfigPathesValidation::IsInsideRoot(const std::string& root, const std::string& path) {
    const fs::path candidate(path);
    if (!candidate.is_absolute()) return false;
    fs::path folder = candidate.lexically_normal();
    if (!path.empty() && path.back() != '/') folder = folder.parent_path();
    const fs::path base = fs::path(root).lexically_normal();
    auto b = base.begin();
    auto f = folder.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // the empty last element of a root ending in '/'
        if (f == folder.end() || *f != *b) return false;
    }
    return true;
}

std::list<CConfigPathesValidation::stConfigPathValiationItem>
CConfigPathesValidation::ValidatePathes(const std::vector<std::string>& paths,
                                        const std::string& name, EVALIDATION_TYPE type) {
    const std::string root = btl::GetInstallRootPath();
    std::list<stConfigPathValiationItem> outside;
    for (const std::string& path : paths) {
        if (!root.empty() && IsInsideRoot(root, path)) continue;
        std::error_code error;
        const bool exists = !path.empty() && fs::exists(fs::path(path), error);
        outside.push_back({type, name, path, exists ? 1 : 0});
        m_invalid = true;
    }
    return outside;
}

void CConfigPathesValidation::EnumerateInvalidItems(IInvalidItemsEnum& sink) const {
    if (m_noHandlers) sink.OnInvalidConfig(eNoHandlers);
    for (const auto& [handlerName, items] : m_results) {
        for (const stConfigPathValiationItem& item : items) {
            if (item.type == eHandlerPath)
                sink.OnInvalidHandlerPath(handlerName, item.path,
                                          EHandlerFailType(item.exists ? 20 : 21));
            else
                sink.OnInvalidRecordSetPath(handlerName, item.name, item.path,
                                            ERecordSetFailType(item.exists ? 64 : 65));
        }
    }
}
