#include "ConfigFiles.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <PlexaroCore/Config.h>
#include <XmlConfigStore/XmlConfigStore.h>
#include <XmlConfigStore/XmlConfigStoreException.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <system_error>

#include "HCDLookupImpl.h"

namespace fs = std::filesystem;

namespace {

const char c_storedLineFeed = static_cast<char>(0xAC);

enum class EReadResult { Loaded, Unusable, UnknownClass };

// Reads the file into `config`; anything but Loaded comes after an error line.
EReadResult ReadConfigFile(nvlcfg::CConfig& config, const std::string& path) {
    CHCDLookupImpl lookup;
    std::list<std::string> messages;
    try {
        // A file that breaks the schema would load only in part: it is not used, so that
        // writing the active file again never drops what the part left out.
        if (!CXmlConfigStore().XMLtoConfig(config, path, messages, &lookup))
            return EReadResult::Unusable;
    } catch (const CXmlConfigStoreException& e) {
        btl::LogErr(
            "Unable to parse running configuration file in location [%s]. Parser "
            "exception:\r\n%s",
            path.c_str(), e.what());
        return EReadResult::Unusable;
    }
    // A handler whose class no plug-in defines is left out by the reader (it logs why). Running
    // without it, and writing the file again, would lose it: the file is kept as it is and the
    // server does not start until the class is installed.
    for (const std::string& message : messages) {
        if (message.find("is unsupported.") != std::string::npos) return EReadResult::UnknownClass;
    }
    return EReadResult::Loaded;
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string InvalidFileName(int64_t utcSeconds) {
    const std::time_t seconds = static_cast<std::time_t>(utcSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::string name;
    btl::FormatString(name, "Invalid_Config_%d-%d-%d_%d-%d-%d", utc.tm_mday, utc.tm_mon + 1,
                      utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return name;
}

CConfigFiles::CConfigFiles(const std::string& configFolder)
    : archiveFolder_(configFolder + "archive/"), commentsFile_(archiveFolder_ + "comments.txt") {}

std::unique_ptr<nvlcfg::CConfig> CConfigFiles::LoadActiveFile(const std::string& path) {
    std::error_code error;
    if (fs::exists(path, error)) {
        auto config = std::make_unique<nvlcfg::CConfig>();
        const EReadResult result = ReadConfigFile(*config, path);
        if (result == EReadResult::Loaded) {
            btl::LogInfo("Loaded active configuration file [%s].", path.c_str());
            return config;
        }
        if (result == EReadResult::UnknownClass) return nullptr;
        config.reset();
        if (RenameInvalidFile(path)) return std::make_unique<nvlcfg::CConfig>();
        return nullptr;
    }
    if (CreateEmptyActiveFile(path)) return std::make_unique<nvlcfg::CConfig>();
    return nullptr;
}

bool CConfigFiles::CreateEmptyActiveFile(const std::string& path) {
    nvlcfg::CConfig empty;
    CHCDLookupImpl lookup;
    bool written = false;
    try {
        written = CXmlConfigStore().ConfigtoXML(empty, path, &lookup);
    } catch (const std::exception&) {
        written = false;
    }
    if (written) {
        btl::LogInfo("Created active configuration file [%s].", path.c_str());
    } else {
        btl::LogErr("Unable to create active configuration file [%s].", path.c_str());
    }
    return written;
}

bool CConfigFiles::RenameInvalidFile(const std::string& path) {
    const fs::path oldPath(path);
    fs::path newPath =
        oldPath.parent_path() /
        (InvalidFileName(static_cast<int64_t>(std::time(nullptr))) + oldPath.extension().string());
    std::error_code error;
    fs::rename(oldPath, newPath, error);
    if (error) {
        btl::LogErr("Unable to load active configuration file [%s].", path.c_str());
        return false;
    }
    btl::LogErr(
        "Unable to load active configuration file [%s]. Invalid file renamed to [%s] "
        "and new empty configuration created.",
        path.c_str(), newPath.c_str());
    return CreateEmptyActiveFile(path);
}

bool CConfigFiles::Persist(nvlcfg::CConfig* config, const std::string& path) {
    if (config == nullptr) {
        btl::LogMsg("No configuration to persist to file.");
        return false;
    }
    CHCDLookupImpl lookup;
    try {
        if (CXmlConfigStore().ConfigtoXML(*config, path, &lookup)) {
            btl::LogMsg("Persisted active configuration file to location [%s].", path.c_str());
            return true;
        }
        btl::LogErr("Unable to save active configuration file to location [%s].", path.c_str());
    } catch (const CXmlConfigStoreException& e) {
        btl::LogErr(
            "Unable to save active configuration file to location [%s]. Parser "
            "exception:\n%s",
            path.c_str(), e.what());
    }
    return false;
}

std::string CConfigFiles::Archive(nvlcfg::CConfig* config, const std::string& comment) {
    // Two activations in one second keep both copies: a taken name moves on to the next
    // free number, so the names stay decimal seconds.
    int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    std::string name;
    std::error_code error;
    for (;; ++seconds) {
        name = std::to_string(seconds);
        if (!fs::exists(archiveFolder_ + name + ".xml", error)) break;
    }
    Persist(config, archiveFolder_ + name + ".xml");
    AppendComment(name, comment);
    return name;
}

void CConfigFiles::AppendComment(const std::string& name, const std::string& comment) {
    std::ofstream file(commentsFile_, std::ios::binary | std::ios::app);
    if (!file) return;
    std::string stored;
    stored.reserve(comment.size());
    for (char c : comment) {
        if (c == '\r') continue;
        stored += c == '\n' ? c_storedLineFeed : c;
    }
    file << name << '|' << stored << "\r\n";
}

void CConfigFiles::ReadComments(std::map<std::string, std::string>& comments, bool convert) const {
    std::ifstream file(commentsFile_, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        std::string comment = line.substr(bar + 1);
        if (convert) {
            for (char& c : comment)
                if (c == c_storedLineFeed) c = '\n';
        }
        comments.emplace(line.substr(0, bar), std::move(comment));
    }
}

void CConfigFiles::PruneComments() {
    std::map<std::string, std::string> comments;
    ReadComments(comments, false);
    if (comments.empty()) return;
    for (auto it = comments.begin(); it != comments.end();) {
        std::error_code error;
        if (fs::is_regular_file(archiveFolder_ + it->first + ".xml", error)) {
            ++it;
        } else {
            it = comments.erase(it);
        }
    }
    std::ofstream file(commentsFile_, std::ios::binary | std::ios::trunc);
    for (const auto& [name, comment] : comments) file << name << '|' << comment << "\r\n";
}
