#pragma once

// The date and time text conversions' shared pieces.

#include "FunctionFramework.h"

#include <string>

namespace nvl::calcetta::impl {

// Rewrites a format of the engine's tokens into a Boost date_time facet format, in place;
// `datePart` tells whether the format names a date ("YY", "MM" or "D").
void TranslateDateFormat(std::string& format, bool& datePart);

// StringToDateTime(text, format): a date-time, or a time when the format names no date.
class CFunctionStringToDateTime : public CFunctionBase<CFunctionStringToDateTime, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    nvldata::CValue& Evaluate(nvldata::CValue& result, IFieldLookup& lookup) override;
};

}  // namespace nvl::calcetta::impl
