#pragma once
// The view of one record set (and its handler) that a handler class's grouping check queries.
#include <HcdKit/HcdInterfaces.h>

#include "ConfigModelKit/ConfigValidation.h"

class CConfigValidation::CValidationCallback : public IHcdRecordSetValidationIf {
public:
    explicit CValidationCallback(const CPrivatePropertyXML& schema) : m_schema(schema) {}

    bool IsDynamicFieldsRecordSet() override;
    bool IsDynamicPageRecordSet() override;
    bool IsDynamicRecordSet() override;
    bool IsStaticPageRecordSet() override;
    bool IsStaticRecordSet() override;
    bool IsPageBuilderRecordSet() override;
    bool IsPageFormattingRecordSet() override;
    void GetFieldNames(std::list<std::string>& names) override;
    void GetRecordNames(std::list<std::string>& names) override;
    int GetPageType() override;
    bool GetHandlerConfigString(std::string& text) override;
    bool GetHandlerProperties(CPrivateProperty& bag) override;
    bool GetRecordSetPageConfigString(std::string& text) override;
    bool GetRecordSetProperties(CPrivateProperty& bag) override;
    bool GetRecordSetConfigString(std::string& text) override;

    // Null outside a grouping check.
    const nvlcfg::CRecordSet* m_currentRecordSet = nullptr;

private:
    bool Flag(unsigned int id) const;

    const CPrivatePropertyXML& m_schema;
};
