// The registry store's file text: whatever a damaged or hand-edited file holds is read, and
// writing it back and reading that again gives the same text.

#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "platform/RegistryText.h"

PLEXARO_FUZZ_TARGET(registry_text) {
    plexaro::fuzz::QuietLogging();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<btl::platform::RegTextIssue> issues;
    auto root = btl::platform::ParseHiveText(text, &issues);
    const std::string written = btl::platform::FormatHiveText(*root, "HKEY_LOCAL_MACHINE");
    auto again = btl::platform::ParseHiveText(written, nullptr);
    const std::string rewritten = btl::platform::FormatHiveText(*again, "HKEY_LOCAL_MACHINE");
    if (rewritten != written) std::abort();  // a rewrite must lose or change nothing
    uint32_t type = 0;
    std::string value;
    btl::platform::ParseValueData(text, type, value);
    return 0;
}
