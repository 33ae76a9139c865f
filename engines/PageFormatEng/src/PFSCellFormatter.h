#pragma once

// The cell formatter: the text that a value becomes in a cell of a given format, before it is
// cut to the page. Steps, in order: strip blanks (unless dp is -2), format a numeric text for
// dp 0 to 101 or decode and print a date for the date codes, truncate by the truncation rule,
// mark an identifier (dp 102), justify to the cell length.

#include <PLXPageFormatEngine/PFSConfigDef.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pfs_detail {

// `out` is replaced; its storage is reused, so a caller that keeps it allocates only when a
// longer text than ever before comes out. Justification pads `out` to at most `limit`
// characters (a caller that shows only the first `limit` passes it); a text longer than the
// cell is not cut by it.
void FormatCellValue(const char* value, size_t length, const CPFSFormatDef& fmt, std::string& out,
                     size_t limit = SIZE_MAX);

// Whether the text counts as a number for the numeric decimal place codes.
bool IsNumericText(const char* text, size_t length);

}  // namespace pfs_detail
