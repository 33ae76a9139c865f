#include "PluginFiles.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPath.h>

#include <sys/stat.h>

#include <algorithm>

namespace hcdkit {

std::string ProgramFolder() {
    std::string folder;
    btl::BTLPath::GetAbsoluteDirectoryPath("", folder);
    return folder;
}

std::vector<std::string> ListPluginFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    btl::BTLFindFile find(folder + "*." + extension);
    std::string name;
    while (find.Find(name)) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLoadablePluginFile(const std::string& folder, const std::string& name, const char* kind) {
    struct stat info {};
    if (stat((folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        btl::LogWarn("Skipped %s file [%s]: not a regular file.", kind, name.c_str());
        return false;
    }
    // A file others may rewrite could run their code inside this process.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        btl::LogWarn("Skipped %s file [%s]: users other than its owner may write it.", kind,
                     name.c_str());
        return false;
    }
    return true;
}

}  // namespace hcdkit
