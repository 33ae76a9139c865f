#include "AuditFolder.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPath.h>
#include <PlexaroConst/NvlConst.h>

#include <filesystem>
#include <system_error>

namespace auditsrv {

bool EnsureAuditFolder(std::string& folder) {
    folder = nvlconst::GetFileLocationAudits();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (btl::DirectoryExists(folder)) return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!btl::DirectoryExists(folder)) {
        btl::LogErr("Directory [%s] does not exist and could not be created.", folder.c_str());
        return false;
    }
    return true;
}

}  // namespace auditsrv
