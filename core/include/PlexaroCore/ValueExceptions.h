#pragma once

// The exceptions of typed values (nvldata::CValue). The coercion and access exceptions carry
// their base text and, when given, ": " and a detail (usually the value's raw text).

#include <PlexaroCore/DataModelException.h>

namespace nvldata {

// clang-format off
NVLDATA_FIXED_EXCEPTION(CDataModelValueException, CDataModelException, "CDataModelValueException")
NVLDATA_FIXED_EXCEPTION(CValueCoerceException, CDataModelValueException, "CValueCoerceException")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceDecimalException, CValueCoerceException, "Unable to Coerce to Decimal")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceDoubleException, CValueCoerceException, "Unable to Coerce to Double")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceLongException, CValueCoerceException, "Unable to Coerce to Integer")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceBoolException, CValueCoerceException, "Unable to Coerce to Boolean")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceDateException, CValueCoerceException, "Unable to Coerce to Date")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceTimeException, CValueCoerceException, "Unable to Coerce to Time")
NVLDATA_DETAIL_EXCEPTION(CValueCoerceDateTimeException, CValueCoerceException, "Unable to Coerce to DateTime")
NVLDATA_DETAIL_EXCEPTION(CValueWrongTypeAccessAttemptException, CDataModelValueException, "Attempt to access Value as wrong type")
// clang-format on

}  // namespace nvldata
