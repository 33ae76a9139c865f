#pragma once

// CValidationProps: the validation rules of a record set ("validation", record set property 15
// "Validation"): per rule a description, a formula that holds while a record is valid, and the
// actions taken when it does not. The block stores and reads the rules only; it neither parses
// the formulas nor checks the fields the actions name. One thread at a time.

#include <list>
#include <map>
#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CValidationProps : public CPrivateProperty {
public:
    struct ValidationAction {
        enum eValidationActionType : int {
            eNak = 0,
            eClear = 1,
            eIgnore = 2,
            eWarn = 3,
            eCancel = 4,
            eClearAll = 5
        };

        eValidationActionType type = eWarn;
        // The affected field for Clear and Ignore, the warning text for Warn, empty otherwise.
        std::string field;
        bool operator==(const ValidationAction&) const = default;
    };

    struct ValidationRule {
        std::string name;  // equals its key in Config::rules after a read; only the key is stored
        std::string description;
        std::string formula;
        std::list<ValidationAction> actions;
        bool operator==(const ValidationRule&) const = default;
    };

    struct Config {
        std::map<std::string, ValidationRule> rules;  // by name, byte-wise order
        bool operator==(const Config&) const = default;
    };

    CValidationProps();
    ~CValidationProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    // Takes the rules out of the parsed tree, each rule's actions in the numeric order of
    // their node names. An "ActionType" that is missing or names no type reads as Warn.
    void PostParseOperations() override;

protected:
    void ResetConfigData() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
