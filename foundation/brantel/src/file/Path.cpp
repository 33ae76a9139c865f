#include <limits.h>
#include <unistd.h>

#include <string>

#include "Brantel/BTLPath.h"
#include "file/PathText.h"
#include "platform/ProgramPath.h"

namespace btl {

namespace {

// Paths the system builds stay below the system's own limit, terminating zero included.
bool FitsInPath(const std::string& path) {
    return path.size() < PATH_MAX;
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return std::string();
    }
    return buffer;
}

}  // namespace

void BTLPath::Split(const std::string& path) {
    const std::string text = pathtext::ToSlashes(path);
    drive.clear();
    const size_t slash = text.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    dir.assign(text, 0, nameStart);
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) {
        fname.assign(text, nameStart, dot - nameStart);
        ext.assign(text, dot, std::string::npos);
    } else {
        fname.assign(text, nameStart, std::string::npos);
        ext.clear();
    }
}

const std::string BTLPath::Make() const {
    std::string out = drive;
    if (!dir.empty()) {
        out += pathtext::ToSlashes(dir);
        if (out.back() != '/') {
            out += '/';
        }
    }
    out += fname;
    if (!ext.empty()) {
        if (ext.front() != '.') {
            out += '.';
        }
        out += ext;
    }
    return out;
}

bool BTLPath::Expand(std::string& path) {
    std::string text = pathtext::ToSlashes(path);
    if (text.empty() || text.front() != '/') {
        const std::string current = CurrentFolder();
        if (current.empty()) {
            return false;
        }
        text = pathtext::Append(current, text);
    }
    text = pathtext::Normalise(text);
    if (text.empty() || !FitsInPath(text)) {
        return false;
    }
    path = text;
    return true;
}

void BTLPath::GetAbsoluteDirectoryPath(std::string path, std::string& output) {
    const size_t first = path.find_first_not_of(' ');
    path = first == std::string::npos ? std::string()
                                      : path.substr(first, path.find_last_not_of(' ') - first + 1);
    path = pathtext::ToSlashes(path);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    if (path.empty() || path.front() != '/') {
        // Relative folders belong to the program's folder, whatever the current folder is.
        BTLPath program;
        program.Split(platform::GetProgramFilePath());
        path = program.dir + path;
    }
    output = path;
    Expand(output);
    if (!output.empty() && output.back() != '/') {
        output += '/';
    }
}

const std::string CombinePathStrings(const std::string& first, const std::string& second) {
    const std::string tail = pathtext::ToSlashes(second);
    std::string combined;
    if (!tail.empty() && tail.front() == '/') {
        combined = tail;
    } else {
        combined = pathtext::Append(pathtext::ToSlashes(first), tail);
    }
    combined = pathtext::Normalise(combined);
    if (!FitsInPath(combined)) {
        return std::string();
    }
    return combined;
}

}  // namespace btl
