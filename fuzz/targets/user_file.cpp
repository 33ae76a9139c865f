// The user file (users, groups, their roles, salts, hashes and histories) as the Configuration
// Server and the tools load it: a damaged or hostile file must be refused with an error line,
// never taken in part.

#include <UserAdmin/UserConfig.h>

#include <string>

#include "FuzzTarget.h"

PLEXARO_FUZZ_TARGET(user_file) {
    plexaro::fuzz::QuietLogging();
    // One configuration for the whole run: constructing it reads the installation's settings.
    static nvl::permissions::edit::CUserConfig config(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (config.ReadString(text)) {
        // What was taken in is written back as the server would store it.
        std::string written;
        config.WriteString(written);
    }
    return 0;
}
