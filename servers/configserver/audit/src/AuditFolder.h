#pragma once

#include <string>

namespace auditsrv {

// The audits folder (ending in '/'), created with its missing parents when absent. False,
// after the error line "Directory [%s] does not exist and could not be created.", when it
// cannot be created.
bool EnsureAuditFolder(std::string& folder);

}  // namespace auditsrv
