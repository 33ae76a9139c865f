#pragma once
// The validation interface shared by the configuration validator and the path validator, its
// result and failure-type enumerations, and the callback through which invalid items are
// reported. Items and names are passed by constant reference and point into the validated
// configuration, which must outlive the enumeration.
#include <PlexaroCore/Config.h>

#include <cstdint>
#include <string>

class IInvalidItemsEnum;

class IConfigValidation {
public:
    enum EValidationResult : std::int32_t { Valid = 0, ValidWithWarnings = 1, Invalid = 2 };

    enum EConfigFailType : std::int32_t { eNoHandlers = 0 };
    enum EHandlerFailType : std::int32_t {};
    enum ERecordSetFailType : std::int32_t {};
    enum ESourceFailType : std::int32_t {};
    enum ERecordFailType : std::int32_t {};
    enum ESourceMappingFailType : std::int32_t {};
    enum EFieldFailType : std::int32_t {};
    enum EUserFailType : std::int32_t { eUserNoRole = 0, eUserNoGroup = 1 };
    enum EGroupFailType : std::int32_t { eGroupNoRole = 0 };
    enum EOtherFailType : std::int32_t { eOtherWarning = 0, eOtherError = 1 };

    // Reports every item recorded by the last Validate to `sink`, on the caller's thread.
    virtual void EnumerateInvalidItems(IInvalidItemsEnum& sink) const = 0;
    // Validates `config` (not owned; null gives Invalid and changes nothing).
    virtual EValidationResult Validate(nvlcfg::CConfig* config, bool security) = 0;

protected:
    ~IConfigValidation() = default;
};

// Receives the invalid items of a validation. The handler passed for a record set, source,
// record, mapping or field is that item's parent handler.
class IInvalidItemsEnum {
public:
    virtual void OnInvalidConfig(IConfigValidation::EConfigFailType type) = 0;
    virtual void OnInvalidHandler(const nvlcfg::CHandler& handler,
                                  IConfigValidation::EHandlerFailType type) = 0;
    // Paths outside the installation; only the path validator reports them.
    virtual void OnInvalidHandlerPath(const std::string& handlerName, const std::string& path,
                                      IConfigValidation::EHandlerFailType type);
    virtual void OnInvalidRecordSet(const nvlcfg::CHandler& handler,
                                    const nvlcfg::CRecordSet& recordSet,
                                    IConfigValidation::ERecordSetFailType type) = 0;
    virtual void OnInvalidRecordSetPath(const std::string& handlerName,
                                        const std::string& recordSetName, const std::string& path,
                                        IConfigValidation::ERecordSetFailType type);
    virtual void OnInvalidSource(const nvlcfg::CHandler& handler,
                                 const nvlcfg::CRecordSet& recordSet, const nvlcfg::CSource& source,
                                 IConfigValidation::ESourceFailType type) = 0;
    virtual void OnInvalidRecord(const nvlcfg::CHandler& handler,
                                 const nvlcfg::CRecordSet& recordSet, const nvlcfg::CRecord& record,
                                 IConfigValidation::ERecordFailType type) = 0;
    virtual void OnInvalidSourceMapping(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet,
                                        const nvlcfg::CRecord& record,
                                        const nvlcfg::CSourceMapping& mapping,
                                        IConfigValidation::ESourceMappingFailType type) = 0;
    virtual void OnInvalidField(const nvlcfg::CHandler& handler,
                                const nvlcfg::CRecordSet& recordSet, const nvlcfg::CField& field,
                                IConfigValidation::EFieldFailType type) = 0;
    virtual void OnInvalidUser(const std::string& userName,
                               IConfigValidation::EUserFailType type) = 0;
    virtual void OnInvalidGroup(const std::string& groupName,
                                IConfigValidation::EGroupFailType type) = 0;
    virtual void OnOtherFailure(const std::string& text,
                                IConfigValidation::EOtherFailType type) = 0;
    virtual ~IInvalidItemsEnum() = default;
};
