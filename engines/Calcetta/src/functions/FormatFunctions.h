#pragma once

// The Format function node, which the date and time text conversions also use to render
// their results.

#include "FunctionFramework.h"

#include <PlexaroCore/FormatConfig.h>
#include <PlexaroCore/FormatEngine.h>

namespace nvl::calcetta::impl {

// Format(value, rule text [, input format]): renders the value by a field-format rule. The
// rule is parsed on the first evaluation and again only when its text changes.
class CFunctionFormat : public CFunctionBase<CFunctionFormat, 2, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    nvldata::CValue& Evaluate(nvldata::CValue& result, IFieldLookup& lookup) override;

private:
    bool m_ruleParsed = false;
    nvldata::CFormatEngine m_engine;
    nvldata::CFormatConfig m_config;
    std::string m_out;
    const std::string m_noInputFormat;
};

}  // namespace nvl::calcetta::impl
