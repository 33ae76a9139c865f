#pragma once

// The in-memory form of one registry hive: a tree of keys, each with typed values held as the
// raw bytes a Windows registry would return for them. Names are kept as written and compared
// without regard to ASCII case.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace btl::platform {

// Value types, numbered as the Windows registry numbers them.
enum RegType : uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
    kRegQword = 11,
};

struct RegValue {
    std::string name;  // as written
    uint32_t type = kRegNone;
    std::string data;  // raw bytes: a REG_SZ holds its terminating NUL, a REG_DWORD 4 bytes LE
};

// The longest key name the store accepts; enumeration hands names out through a buffer of
// 256 characters.
inline constexpr size_t kMaxKeyNameLength = 255;

// ASCII case folding, the comparison rule for key and value names.
std::string FoldCase(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);

// True for a name that may name a key: not empty, at most kMaxKeyNameLength bytes, no
// backslash (the path separator) and no control characters.
bool IsValidKeyName(std::string_view name);

class RegKeyNode {
public:
    explicit RegKeyNode(std::string name) : name_(std::move(name)) {}
    // Frees the subtree key by key, so that no depth of keys can exhaust the stack.
    ~RegKeyNode();
    RegKeyNode(const RegKeyNode&) = delete;
    RegKeyNode& operator=(const RegKeyNode&) = delete;

    const std::string& Name() const { return name_; }

    // Values in the order they were first written.
    const std::vector<RegValue>& Values() const { return values_; }
    const RegValue* FindValue(std::string_view name) const;
    // Sets a value; an existing value of the same name keeps its place and its spelling.
    void SetValue(std::string_view name, uint32_t type, std::string data);
    // False when there is no such value.
    bool RemoveValue(std::string_view name);

    // Subkeys ordered by their folded names (the order enumeration lists them in).
    const std::map<std::string, std::unique_ptr<RegKeyNode>>& Subkeys() const { return subkeys_; }
    RegKeyNode* FindSubkey(std::string_view name);
    const RegKeyNode* FindSubkey(std::string_view name) const;
    // The existing subkey of that name, or a new empty one.
    RegKeyNode& AddSubkey(std::string_view name);
    bool RemoveSubkey(std::string_view name);

    // Lines of the file that the store keeps but does not interpret (comments, and lines it
    // could not read), written back at the top of the key's section.
    std::vector<std::string>& Notes() { return notes_; }
    const std::vector<std::string>& Notes() const { return notes_; }

    // Walks a path of key names from this key; null when a key on the way is missing.
    const RegKeyNode* Find(const std::vector<std::string>& path) const;
    RegKeyNode* Find(const std::vector<std::string>& path);

private:
    std::string name_;
    std::vector<RegValue> values_;
    std::map<std::string, std::unique_ptr<RegKeyNode>> subkeys_;
    std::vector<std::string> notes_;
};

}  // namespace btl::platform
