#include "file/PathText.h"

#include <algorithm>
#include <vector>

namespace btl::pathtext {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string ToSlashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string Normalise(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    const bool trailing = !path.empty() && path.back() == '/';
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == rest.npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..") {
                segments.pop_back();
                continue;
            }
            if (absolute) {
                continue;
            }
        }
        segments.push_back(segment);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out += segments[i];
    }
    if (trailing && !out.empty() && out.back() != '/') {
        out += '/';
    }
    return out;
}

std::string Append(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    std::string out = folder;
    if (out.back() != '/') {
        out += '/';
    }
    const size_t start = name.find_first_not_of('/');
    if (start != std::string::npos) {
        out.append(name, start, std::string::npos);
    }
    return out;
}

bool HasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") {
        pattern = "*";
    }
    // Greedy matching with one backtrack point: the last '*' seen absorbs one more character
    // whenever the rest fails to match.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' ||
             (pattern[p] != '*' && FoldCase(pattern[p]) == FoldCase(name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace btl::pathtext
