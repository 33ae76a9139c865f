#include "Brantel/BTLFileVersion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <gnu/libc-version.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "Brantel/BTLStringUtils.h"
#include "platform/ElfVersionNote.h"
#include "platform/ProgramPath.h"

namespace btl {

namespace {

constexpr unsigned char kRecordVersion = 1;

// The resource names of the four texts, in the order the version note holds them.
constexpr std::array<const char*, 4> kTextNames = {"FileVersion", "ProductVersion",
                                                   "FileDescription", "CompanyName"};

// One field of /etc/os-release (KEY=value, the value optionally quoted); empty when missing.
std::string OsReleaseField(const char* key) {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        if (!in) continue;
        const std::string prefix = std::string(key) + "=";
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(prefix, 0) != 0) continue;
            std::string value = line.substr(prefix.size());
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
        return std::string();
    }
    return std::string();
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// The path of a loaded shared object whose file name starts with `prefix`; empty if none.
std::string LoadedLibraryPath(const char* prefix) {
    struct Search {
        const char* prefix;
        std::string path;
    } search{prefix, {}};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') return 0;
            const std::string name = std::filesystem::path(info->dlpi_name).filename().string();
            if (name.rfind(s->prefix, 0) != 0) return 0;
            s->path = info->dlpi_name;
            return 1;
        },
        &search);
    return search.path;
}

}  // namespace

BTLFileVersion::BTLFileVersion() {
    struct utsname names {};
    if (::uname(&names) != 0) return;
    int major = 0;
    int minor = 0;
    std::sscanf(names.release, "%d.%d", &major, &minor);
    m_fileName = names.sysname;
    FormatString(m_fileVersion, "%d.%d", major, minor);
    FormatString(m_description, "%s, Build %s", names.sysname, names.release);
    const std::string pretty = OsReleaseField("PRETTY_NAME");
    if (!pretty.empty()) m_description += ", " + pretty;
    m_company = OsReleaseField("NAME");
}

BTLFileVersion::BTLFileVersion(const char* path) {
    const std::string file = path != nullptr ? std::string(path) : platform::GetProgramFilePath();
    const size_t slash = file.rfind('/');
    m_fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    if (!OpenFile(file.c_str())) return;
    GetVerString(m_fileVersion, kTextNames[0]);
    GetVerString(m_productVersion, kTextNames[1]);
    GetVerString(m_description, kTextNames[2]);
    GetVerString(m_company, kTextNames[3]);
    CloseFile();
}

BTLFileVersion::BTLFileVersion(const BTLFileVersion& other)
    : IBTLPersist(other),
      m_fileName(other.m_fileName),
      m_fileVersion(other.m_fileVersion),
      m_productVersion(other.m_productVersion),
      m_description(other.m_description),
      m_company(other.m_company) {}

BTLFileVersion& BTLFileVersion::operator=(const BTLFileVersion& other) {
    m_fileName = other.m_fileName;
    m_fileVersion = other.m_fileVersion;
    m_productVersion = other.m_productVersion;
    m_description = other.m_description;
    m_company = other.m_company;
    return *this;
}

BTLFileVersion::~BTLFileVersion() = default;

bool BTLFileVersion::OpenFile(const char* path) {
    auto buffer = std::make_unique<std::string>();
    if (path == nullptr || !platform::ReadVersionNote(path, *buffer)) return false;
    m_versionBuffer = std::move(buffer);
    return true;
}

void BTLFileVersion::CloseFile() {
    m_versionBuffer.reset();
}

bool BTLFileVersion::GetVerString(BTLString& out, const char* name) {
    if (!m_versionBuffer || name == nullptr) return false;
    for (size_t i = 0; i < kTextNames.size(); ++i) {
        if (std::strcmp(kTextNames[i], name) != 0) continue;
        std::string text;
        if (!platform::VersionNoteText(*m_versionBuffer, static_cast<int>(i), text)) return false;
        out = text;
        return true;
    }
    return false;
}

void BTLFileVersion::Stream(IBTLOutStream& out) const {
    out.WriteUChar(kRecordVersion);
    out << m_fileName << m_fileVersion << m_productVersion << m_description << m_company;
}

void BTLFileVersion::Stream(IBTLInStream& in) {
    unsigned char version = 0;
    in.ReadUChar(version);
    if (version != kRecordVersion) return;
    in >> m_fileName >> m_fileVersion >> m_productVersion >> m_description >> m_company;
}

namespace {
// Appends without leaking the record when the vector cannot grow.
void Append(std::vector<BTLFileVersion*>& list, std::unique_ptr<BTLFileVersion> record) {
    list.push_back(nullptr);
    list.back() = record.release();
}
}  // namespace

BTLFileVersions::BTLFileVersions(bool withSystem) {
    if (withSystem) Append(*this, std::make_unique<BTLFileVersion>());
}

void BTLFileVersions::Read(const char* folder, const char* extension) {
    if (folder == nullptr) return;
    const std::string ext = extension != nullptr ? extension : "";
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool matches =
            ext.empty() ? name.find('.') == std::string::npos : EndsWithNoCase(name, "." + ext);
        if (matches) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) ReadFile(folder, name.c_str());
}

void BTLFileVersions::ReadFile(const char* folder, const char* name) {
    std::string path;
    FormatString(path, "%s/%s", folder != nullptr ? folder : "", name != nullptr ? name : "");
    Append(*this, std::make_unique<BTLFileVersion>(path.c_str()));
}

void BTLFileVersions::ReadCRT() {
    // The C library has no version note of ours; it tells its release itself.
    auto libc = std::make_unique<BTLFileVersion>(LoadedLibraryPath("libc.so").c_str());
    libc->m_fileVersion = gnu_get_libc_version();
    libc->m_productVersion = libc->m_fileVersion;
    libc->m_description = "GNU C Library";
    libc->m_company = "Free Software Foundation";
    Append(*this, std::move(libc));

    // The C++ library's version is the end of its real file name (libstdc++.so.6.0.30).
    const std::string cxxPath = LoadedLibraryPath("libstdc++.so");
    auto cxx = std::make_unique<BTLFileVersion>(cxxPath.c_str());
    std::error_code ec;
    const std::string real = std::filesystem::canonical(cxxPath, ec).filename().string();
    const size_t so = real.find(".so.");
    if (!ec && so != std::string::npos) cxx->m_fileVersion = real.substr(so + 4);
    cxx->m_productVersion = cxx->m_fileVersion;
    cxx->m_description = "GNU C++ Library";
    cxx->m_company = "Free Software Foundation";
    Append(*this, std::move(cxx));
}

}  // namespace btl
