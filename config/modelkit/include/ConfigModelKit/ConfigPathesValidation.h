#pragma once
// CConfigPathesValidation: finds the external files and folders a configuration names (by the
// handler classes' paths validators, chain import files, trade capture settings) that lie
// outside the installation root ($PLEXARO_HOME), and whether each exists. Existence is only
// tested; nothing is opened. The trade-capture definitions stay loaded for the validator's
// lifetime. One thread at a time; enumeration callbacks run inside Validate.
#include <PlexaroCore/Config.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfigModelKit/ConfigValidationIf.h"

class CPrivatePropertyXML;
class CTCDManager;

class CConfigPathesValidation : private nvlcfg::IConfigEnum, public IConfigValidation {
public:
    enum EVALIDATION_TYPE : std::int32_t { eHandlerPath = 0, eRecordSetPath = 1 };
    struct stConfigPathValiationItem {
        EVALIDATION_TYPE type = eHandlerPath;
        std::string name;  // the record set's name for eRecordSetPath, else the handler's
        std::string path;  // as the configuration gives it
        std::int32_t exists = 0;
    };

    CConfigPathesValidation();
    ~CConfigPathesValidation();
    // A copy would share the loaded definitions; copying is not offered.
    CConfigPathesValidation(const CConfigPathesValidation&) = delete;
    CConfigPathesValidation& operator=(const CConfigPathesValidation&) = delete;

    // Invalid for a null configuration; ValidWithWarnings when a path lies outside the root or
    // there are no handlers; Valid otherwise. `security` is not used.
    EValidationResult Validate(nvlcfg::CConfig* config, bool security) override;
    void EnumerateInvalidItems(IInvalidItemsEnum& sink) const override;

    // Whether `path` lies inside the installation root `root` (whole path components; a path
    // without a trailing '/' is judged by its folder). Relative paths are outside.
    static bool IsInsideRoot(const std::string& root, const std::string& path);

private:
    void OnEnumHandler(const nvlcfg::CHandler& handler) override;
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField&) override {}

    void Reset();
    void ParseValidateHandlerPathes(const nvlcfg::CHandler& handler);
    void ParseValidateRecordSetPathes(const nvlcfg::CHandler& handler,
                                      const nvlcfg::CRecordSet& recordSet);
    std::list<stConfigPathValiationItem> ValidatePathes(const std::vector<std::string>& paths,
                                                        const std::string& name,
                                                        EVALIDATION_TYPE type);
    void GetChainImportDirectory(const nvlcfg::CHandler& handler);
    void GetRecordSetChainFilePath(const nvlcfg::CRecordSet& recordSet,
                                   std::vector<std::string>& paths);
    void GetTradeCaptureProps(const nvlcfg::CHandler& handler, std::vector<std::string>& paths);

    nvlcfg::CConfig* m_config = nullptr;
    std::unique_ptr<CPrivatePropertyXML> m_schema;
    std::unique_ptr<CTCDManager> m_tradeCapture;
    std::map<std::string, std::list<stConfigPathValiationItem>> m_results;
    std::string m_chainImportDirectory;
    bool m_invalid = false;
    bool m_noHandlers = false;
};
