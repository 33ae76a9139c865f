#pragma once
// CConfigValidation: checks a whole configuration before it is saved, sent, activated or
// applied, and keeps every failure as a typed item (ConfigValidationIf.h). A bad configuration
// never throws out of Validate: unreadable settings become that check's item. Standard
// exceptions from a handler class's summary are caught; other exceptions from the model or
// from handler class plug-ins pass to the caller.
//
// A security validation checks users and groups in a user configuration owned by the
// validator: the process's own users (those logons use) are never touched.
//
// One thread at a time. Items point into the validated configuration, which must outlive every
// enumeration of them; they stay until the next Validate.
#include <PlexaroCore/Config.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConfigModelKit/ConfigValidationIf.h"

class CPrivatePropertyXML;
class IHcdValidation;
class CPageBuildingValidator;
class CPFSConfigDef;
class CPFSPageGroupDef;

class CConfigValidation : private nvlcfg::IConfigEnum, public IConfigValidation {
public:
    // The record set view handed to a handler class's grouping check.
    class CValidationCallback;

    CConfigValidation();
    ~CConfigValidation();
    CConfigValidation(const CConfigValidation&) = delete;
    CConfigValidation& operator=(const CConfigValidation&) = delete;

    EValidationResult Validate(nvlcfg::CConfig* config, bool security) override;
    void EnumerateInvalidItems(IInvalidItemsEnum& sink) const override;

    // Appends one text per item (CInvalidItemLogger) to `out`, without clearing it.
    void ValidationErrorsAsStringList(std::list<std::string>& out) const;

    // A caller's own failure text; kept once, reported last, does not change the result.
    void AddExtraError(const std::string& text, EOtherFailType type);

    // Records a failure and marks the result as having errors, or warnings when `warning`.
    void AddError(const nvlcfg::CHandler& item, EHandlerFailType type, bool warning);
    void AddError(const nvlcfg::CRecordSet& item, ERecordSetFailType type, bool warning);
    void AddError(const nvlcfg::CSource& item, ESourceFailType type, bool warning);
    void AddError(const nvlcfg::CRecord& item, ERecordFailType type, bool warning);
    void AddError(const nvlcfg::CSourceMapping& item, ESourceMappingFailType type, bool warning);
    void AddError(const nvlcfg::CField& item, EFieldFailType type, bool warning);

    using HandlerItems = std::vector<std::pair<const nvlcfg::CHandler*, EHandlerFailType>>;
    using RecordSetItems = std::vector<std::pair<const nvlcfg::CRecordSet*, ERecordSetFailType>>;
    using SourceItems = std::map<const nvlcfg::CSource*, ESourceFailType>;
    using MappingItems =
        std::vector<std::pair<const nvlcfg::CSourceMapping*, ESourceMappingFailType>>;
    using FieldItems = std::vector<std::pair<const nvlcfg::CField*, EFieldFailType>>;
    using RecordItems = std::map<const nvlcfg::CRecord*, ERecordFailType>;

    const std::vector<EConfigFailType>& GetConfigFailReasons() const { return m_configFailReasons; }
    const HandlerItems& GetInvalidHandlers() const { return m_invalidHandlers; }
    const RecordSetItems& GetInvalidRecordSets() const { return m_invalidRecordSets; }
    const SourceItems& GetInvalidSources() const { return m_invalidSources; }
    const MappingItems& GetInvalidSourceMappings() const { return m_invalidSourceMappings; }
    const FieldItems& GetInvalidFields() const { return m_invalidFields; }
    const RecordItems& GetInvalidRecords() const { return m_invalidRecords; }
    const std::map<std::string, EUserFailType>& GetInvalidUsers() const { return m_invalidUsers; }
    const std::map<std::string, EGroupFailType>& GetInvalidGroups() const {
        return m_invalidGroups;
    }

private:
    void OnEnumHandler(const nvlcfg::CHandler& handler) override;
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CSource& source) override;
    void OnEnumRecord(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CRecord& record) override;
    void OnSourceMapping(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CRecord& record,
                         const nvlcfg::CSourceMapping& mapping) override;
    void OnEnumField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field) override;

    void ValidateSecurity();
    void ValidateHandlerConfig(const nvlcfg::CHandler& handler);
    void ValidateChainImport(const nvlcfg::CHandler& handler);
    void ValidateMappedStrings(const nvlcfg::CHandler& handler);
    void ValidateScheduledRestart(const nvlcfg::CHandler& handler);
    void ValidateHandlerOutputGate(const nvlcfg::CHandler& handler);
    void ValidateTradeCapture(const nvlcfg::CHandler& handler);
    void ResetHandlerPageFormatting();
    void ValidatePageFormatting(const nvlcfg::CHandler& handler);
    void ValidatePageFormatting(const nvlcfg::CRecordSet& recordSet);
    void ValidatePageFormatting(const nvlcfg::CRecordSet& recordSet,
                                const std::string& binaryConfig);
    void ValidatePageStripping(const nvlcfg::CRecordSet& recordSet);
    void ReleaseExtractRules();

    void ValidateRecordSetConfig(const nvlcfg::CRecordSet& recordSet);
    bool RecordSetNeedsConfiguring() const;
    void ValidatePageSize(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet);
    void ValidateOutputControl(const nvlcfg::CRecordSet& recordSet);
    void ValidateChainFileImport(const nvlcfg::CRecordSet& recordSet);
    void ValidateValidation(const nvlcfg::CRecordSet& recordSet);
    void ValidateResidual(const nvlcfg::CRecordSet& recordSet);
    void ValidateOutputGate(const nvlcfg::CRecordSet& recordSet);
    void ValidatePageBuilding(const nvlcfg::CRecordSet& recordSet);
    void ValidatePageBuilding(const nvlcfg::CRecord& record);
    void ValidateRecordSetGrouping(const nvlcfg::CHandler& handler,
                                   const nvlcfg::CRecordSet& recordSet,
                                   IHcdValidation* classValidator);
    void ValidateSource(const nvlcfg::CSource& source);
    void ValidateOutputRecord(const nvlcfg::CRecordSet& recordSet, const nvlcfg::CRecord& record);
    void ValidateInputRecord(const nvlcfg::CRecord& record);
    void ValidateMapping(const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CSourceMapping& mapping);
    void ValidateOutputField(const nvlcfg::CRecordSet& recordSet, const nvlcfg::CField& field);
    void ValidateInputField(const nvlcfg::CField& field);
    void ValidateField(const nvlcfg::CRecordSet& recordSet, const nvlcfg::CField& field);
    bool IsFormulaValid(const nvlcfg::CRecordSet& recordSet, const std::string& formula,
                        const std::string& fieldName) const;

    nvlcfg::CConfig* m_config = nullptr;
    std::vector<EConfigFailType> m_configFailReasons;
    HandlerItems m_invalidHandlers;
    RecordSetItems m_invalidRecordSets;
    SourceItems m_invalidSources;
    MappingItems m_invalidSourceMappings;
    FieldItems m_invalidFields;
    RecordItems m_invalidRecords;
    std::map<std::string, EUserFailType> m_invalidUsers;
    std::map<std::string, EGroupFailType> m_invalidGroups;
    std::map<std::string, EOtherFailType> m_otherFailures;
    bool m_hasErrors = false;
    bool m_hasWarnings = false;
    std::unique_ptr<CPrivatePropertyXML> m_propertyXml;
    bool m_dynamic = false;
    bool m_dynamicFields = false;
    bool m_pageBased = false;
    bool m_dynamicPage = false;
    bool m_pageBuilder = false;
    std::uint32_t m_handlerFeatures = 0;
    std::set<std::string> m_mappedStringNames;
    std::int32_t m_pageWidth = 0;
    std::int32_t m_pageHeight = 0;
    std::unique_ptr<CPFSConfigDef> m_handlerPfsConfig;
    std::map<std::string, const CPFSPageGroupDef*> m_pageGroupNames;
    // The page stripping check started the process's extract rule registry and stops it again.
    bool m_startedExtractRules = false;
    std::unique_ptr<CPageBuildingValidator> m_pageBuilderValidator;
    bool m_namingFieldUsed = false;
    // The current record set's sources, walked once per record set rather than per record.
    std::vector<const nvlcfg::CSource*> m_recordSetSources;
    std::unique_ptr<CValidationCallback> m_callback;
};
