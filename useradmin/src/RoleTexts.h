#pragma once

// The library's string table: the role and ability texts, by text id.

#include <string>

namespace nvl::permissions::impl {

// The text of `id` from the library's table (registered on first use, unregistered when the
// library is unloaded); empty for an id the table does not hold.
std::string LoadLibraryText(unsigned id);

}  // namespace nvl::permissions::impl
