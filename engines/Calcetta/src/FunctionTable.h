#pragma once

// The process-wide function table: lower-case names of the built-in functions to their
// registrars. Filled once, on first use; read by every parse; emptied for good by
// CParser::ReleaseFunctionTable.

#include "FunctionFramework.h"

#include <cstddef>
#include <string>

namespace nvl::calcetta::impl {

// Fills the table on first call (never again after a release).
void EnsureFunctionTable();
// Empties the table; nothing registers again.
void ReleaseFunctions();
// The registrar of the longest registered name that `text` begins with at `position`, letters
// compared without case, and that name's length; null when none.
const IFunctionRegistrar* FindFunction(const std::string& text, size_t position, size_t& length);

}  // namespace nvl::calcetta::impl
