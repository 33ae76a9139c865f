#include "platform/RegistryText.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace btl::platform {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

void SkipBlanks(std::string_view& s) {
    const size_t b = s.find_first_not_of(kBlanks);
    s.remove_prefix(b == std::string_view::npos ? s.size() : b);
}

bool ConsumePrefixNoCase(std::string_view& s, std::string_view prefix) {
    if (s.size() < prefix.size() || !EqualNoCase(s.substr(0, prefix.size()), prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789abcdef";

// A quoted text with the escapes \\ \" \r \n \t \0 and \xHH; every other byte stands as is.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Reads a quoted text from the front of `s`, leaving `s` after the closing quote.
bool ConsumeQuoted(std::string_view& s, std::string& text) {
    if (s.empty() || s.front() != '"') return false;
    text.clear();
    size_t i = 1;
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '"') {
            s.remove_prefix(i);
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (i >= s.size()) return false;
        const char e = s[i++];
        switch (e) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case '0':
                text += '\0';
                break;
            case 'x': {
                if (i + 2 > s.size()) return false;
                const int hi = HexDigit(s[i]);
                const int lo = HexDigit(s[i + 1]);
                if (hi < 0 || lo < 0) return false;
                text += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

bool ParseHexNumber(std::string_view s, size_t maxDigits, uint64_t& value) {
    s = Trim(s);
    if (s.empty() || s.size() > maxDigits) return false;
    value = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        value = value * 16 + static_cast<uint64_t>(d);
    }
    return true;
}

// "01,02,ff" (blanks allowed around the commas); empty for no bytes.
bool ParseHexBytes(std::string_view s, std::string& data) {
    data.clear();
    s = Trim(s);
    if (s.empty()) return true;
    for (;;) {
        const size_t comma = s.find(',');
        const std::string_view item = Trim(s.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0) return false;
        data += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

void AppendHexBytes(std::string& out, std::string_view data) {
    for (size_t i = 0; i < data.size(); ++i) {
        const auto u = static_cast<unsigned char>(data[i]);
        if (i > 0) out += ',';
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }
}

// "multi:" data: each text followed by a NUL, then one more NUL. The texts of data in that
// shape, or false when the data has another shape (stored through hex(7): then).
bool SplitMultiString(std::string_view data, std::vector<std::string_view>& texts) {
    if (data.empty() || data.back() != '\0') return false;
    data.remove_suffix(1);
    texts.clear();
    if (data.empty()) return true;
    if (data.back() != '\0') return false;
    while (!data.empty()) {
        const size_t nul = data.find('\0');
        texts.push_back(data.substr(0, nul));
        data.remove_prefix(nul + 1);
    }
    return true;
}

bool ParseMultiString(std::string_view s, std::string& data) {
    data.clear();
    SkipBlanks(s);
    std::string text;
    bool first = true;
    while (!s.empty()) {
        if (!first) {
            if (s.front() != ',') return false;
            s.remove_prefix(1);
            SkipBlanks(s);
        }
        if (!ConsumeQuoted(s, text) || text.find('\0') != std::string::npos) return false;
        data += text;
        data += '\0';
        SkipBlanks(s);
        first = false;
    }
    data += '\0';
    return true;
}

std::string FormatHex8(uint64_t value, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(value));
    return buf;
}

uint64_t LittleEndian(std::string_view data) {
    uint64_t v = 0;
    for (size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

std::string ToLittleEndian(uint64_t value, size_t bytes) {
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return data;
}

// Parses a section header's path ("A\B\C"; "" for the hive's root).
bool ParseKeyPath(std::string_view path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty()) return true;
    for (;;) {
        const size_t sep = path.find('\\');
        const std::string_view part = path.substr(0, sep);
        if (!IsValidKeyName(part)) return false;
        parts.emplace_back(part);
        if (sep == std::string_view::npos) return true;
        path.remove_prefix(sep + 1);
    }
}

bool ParseValueLine(std::string_view line, std::string& name, uint32_t& type, std::string& data) {
    if (!line.empty() && line.front() == '@') {
        name.clear();
        line.remove_prefix(1);
    } else if (!ConsumeQuoted(line, name)) {
        return false;
    }
    SkipBlanks(line);
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    return ParseValueData(line, type, data);
}

// A kept line, written so that reading it back gives the same line: reading takes one CR
// before the line feed as part of the line end, so a line that ends in CR gets one more.
void AppendNote(std::string& out, const std::string& note) {
    out += note;
    if (!note.empty() && note.back() == '\r') out += '\r';
    out += '\n';
}

void AppendKeyContent(std::string& out, const RegKeyNode& key, bool isRoot) {
    if (!isRoot) {
        for (const std::string& note : key.Notes()) AppendNote(out, note);
    }
    for (const RegValue& v : key.Values()) {
        if (v.name.empty()) {
            out += '@';
        } else {
            AppendQuoted(out, v.name);
        }
        out += '=';
        out += FormatValueData(v.type, v.data);
        out += '\n';
    }
    out += '\n';
}

// Every key's section in order of the folded names, walked without recursion. A key with
// neither values nor notes gets a section only when it has no subkeys: the sections of its
// subkeys create it again, and leaving it out keeps the text in proportion to the tree (a
// section line spells the whole path, so a deep chain of keys that each had one would make
// the text grow with the square of the depth).
void FormatSections(std::string& out, const RegKeyNode& root) {
    if (!root.Values().empty()) {
        out += "[]\n";
        AppendKeyContent(out, root, true);
    }
    using Iterator = std::map<std::string, std::unique_ptr<RegKeyNode>>::const_iterator;
    struct Level {
        Iterator next;
        Iterator end;
        size_t pathSize;
    };
    std::string path;
    std::vector<Level> stack;
    stack.push_back({root.Subkeys().begin(), root.Subkeys().end(), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.end) {
            stack.pop_back();
            continue;
        }
        const RegKeyNode& key = *(level.next++)->second;
        path.resize(level.pathSize);
        if (!path.empty()) path += '\\';
        path += key.Name();
        if (!key.Values().empty() || !key.Notes().empty() || key.Subkeys().empty()) {
            out += '[';
            out += path;
            out += "]\n";
            AppendKeyContent(out, key, false);
        }
        stack.push_back({key.Subkeys().begin(), key.Subkeys().end(), path.size()});
    }
}

}  // namespace

std::string FormatValueData(uint32_t type, std::string_view data) {
    std::string out;
    std::vector<std::string_view> texts;
    switch (type) {
        case kRegSz:
        case kRegExpandSz:
            if (data.empty() || data.back() != '\0') break;
            if (type == kRegExpandSz) out = "expand:";
            AppendQuoted(out, data.substr(0, data.size() - 1));
            return out;
        case kRegDword:
            if (data.size() != 4) break;
            return "dword:" + FormatHex8(LittleEndian(data), 8);
        case kRegQword:
            if (data.size() != 8) break;
            return "qword:" + FormatHex8(LittleEndian(data), 16);
        case kRegBinary:
            out = "hex:";
            AppendHexBytes(out, data);
            return out;
        case kRegMultiSz:
            if (!SplitMultiString(data, texts)) break;
            out = "multi:";
            for (size_t i = 0; i < texts.size(); ++i) {
                if (i > 0) out += ',';
                AppendQuoted(out, texts[i]);
            }
            return out;
        default:
            break;
    }
    // Data that the typed forms cannot show: the type number and the raw bytes.
    out = "hex(" + FormatHex8(type, 1) + "):";
    AppendHexBytes(out, data);
    return out;
}

bool ParseValueData(std::string_view form, uint32_t& type, std::string& data) {
    form = Trim(form);
    uint64_t number = 0;
    if (!form.empty() && form.front() == '"') {
        std::string_view rest = form;
        if (!ConsumeQuoted(rest, data) || !Trim(rest).empty()) return false;
        data += '\0';
        type = kRegSz;
        return true;
    }
    if (ConsumePrefixNoCase(form, "expand:")) {
        SkipBlanks(form);
        if (!ConsumeQuoted(form, data) || !Trim(form).empty()) return false;
        data += '\0';
        type = kRegExpandSz;
        return true;
    }
    if (ConsumePrefixNoCase(form, "dword:")) {
        if (!ParseHexNumber(form, 8, number)) return false;
        data = ToLittleEndian(number, 4);
        type = kRegDword;
        return true;
    }
    if (ConsumePrefixNoCase(form, "qword:")) {
        if (!ParseHexNumber(form, 16, number)) return false;
        data = ToLittleEndian(number, 8);
        type = kRegQword;
        return true;
    }
    if (ConsumePrefixNoCase(form, "multi:")) {
        if (!ParseMultiString(form, data)) return false;
        type = kRegMultiSz;
        return true;
    }
    if (ConsumePrefixNoCase(form, "hex:")) {
        if (!ParseHexBytes(form, data)) return false;
        type = kRegBinary;
        return true;
    }
    if (ConsumePrefixNoCase(form, "hex(")) {
        const size_t close = form.find("):");
        if (close == std::string_view::npos || !ParseHexNumber(form.substr(0, close), 8, number))
            return false;
        if (!ParseHexBytes(form.substr(close + 2), data)) return false;
        type = static_cast<uint32_t>(number);
        return true;
    }
    return false;
}

std::unique_ptr<RegKeyNode> ParseHiveText(std::string_view text,
                                          std::vector<RegTextIssue>* issues) {
    auto root = std::make_unique<RegKeyNode>(std::string());
    RegKeyNode* current = root.get();
    std::vector<std::string> parts;
    std::string name;
    std::string data;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view raw = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (line.front() == ';' || line.front() == '#') {
            current->Notes().emplace_back(raw);
            continue;
        }
        bool understood = false;
        if (line.front() == '[') {
            const size_t close = line.rfind(']');
            if (close != std::string_view::npos && close + 1 == line.size() &&
                ParseKeyPath(line.substr(1, close - 1), parts)) {
                current = root.get();
                for (const std::string& part : parts) current = &current->AddSubkey(part);
                understood = true;
            }
        } else {
            uint32_t type = kRegNone;
            if (ParseValueLine(line, name, type, data)) {
                current->SetValue(name, type, std::move(data));
                understood = true;
            }
        }
        if (!understood) {
            current->Notes().emplace_back(raw);
            if (issues != nullptr) issues->push_back(RegTextIssue{lineNumber, std::string(raw)});
        }
    }
    return root;
}

std::string FormatHiveText(const RegKeyNode& root, std::string_view title) {
    std::string out;
    if (root.Notes().empty()) {
        out += "; Plexaro registry store: ";
        out += title;
        out += "\n; One [Key\\Path] section per key, one \"Name\"=value line per value.\n";
        out += "; Value forms and editing rules: docs/registry-store.md\n";
    } else {
        for (const std::string& note : root.Notes()) AppendNote(out, note);
    }
    out += '\n';
    FormatSections(out, root);
    return out;
}

}  // namespace btl::platform
