#pragma once

// Registry access: the system's one way to its settings store. On Linux the registry is a
// file-backed store with one human-editable text file per hive (HKEY_LOCAL_MACHINE for the
// system's settings, HKEY_CURRENT_USER for tool preferences) in the registry folder
// ($PLEXARO_REGISTRY, default $PLEXARO_HOME/registry); docs/registry-store.md describes the
// files. Several processes may read and write the same keys at once without losing values.
//
// Key paths are key names separated by '\' ("SOFTWARE\\Zorvane\\Plexaro"); every other
// character, "/" and ".." included, belongs to a key name. Key and value names are compared
// without regard to ASCII case and kept as first written. A key name is at most 255
// characters and holds no control characters.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Brantel/BTLException.h"

namespace btl {

// A predefined root key: one hive of the store.
enum class HKEY : uint32_t {
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

// Access masks with which keys are opened: read, plus write when the caller asks for writing.
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;

struct BTLRegistryHandle;

// One open registry key. Each object owns its handle; copies open the same key again with read
// access only. An object is used by one thread at a time; different objects may be used on
// different threads and in different processes at once.
//
// Reads take the caller's variable holding the default: it keeps the default when the value is
// missing or has another type, and the read returns whether the value was found. Reads and
// writes append a trace of what they found or wrote to `trace` when it is not null.
//
// Lists "as numbered values" store element i of list N as the value N<i> (zero-based) or
// N<i+1> (the default: N1, N2, ...); a list ends at the first number without a value, a
// number 4,294,967,295 or an empty text. List reads append to the caller's container.
class BTLRegistryKey {
public:
    // Opens `subkey` below a hive root, with write access when `write`; creates it (and the
    // keys on its way) when it is missing and `create` is set. Throws RegNoSuchKeyException
    // (detail: subkey) when the key can be neither opened nor created.
    BTLRegistryKey(HKEY parent, const std::string& subkey, bool write = false, bool create = false);
    // The same below an open key.
    BTLRegistryKey(const BTLRegistryKey& parent, const std::string& subkey, bool write = false,
                   bool create = false);
    // Opens the other object's key again, read access only.
    BTLRegistryKey(const BTLRegistryKey& other);
    BTLRegistryKey& operator=(const BTLRegistryKey& other);
    // Moves keep the key and its access; the moved-from object holds no key (reads keep
    // their defaults, writes throw RegCantWriteException).
    BTLRegistryKey(BTLRegistryKey&& other) noexcept;
    BTLRegistryKey& operator=(BTLRegistryKey&& other) noexcept;
    virtual ~BTLRegistryKey();

    // Numbers (REG_DWORD). ReadBool is true for any non-zero number; ReadBOOL gives 0 or 1,
    // also when the value is missing (a default of 5 becomes 1).
    bool ReadDWORD(uint32_t& value, const std::string& name, std::string* trace = nullptr) const;
    bool ReadInt(int& value, const std::string& name, std::string* trace = nullptr) const;
    bool ReadBool(bool& value, const std::string& name, std::string* trace = nullptr) const;
    bool ReadBOOL(int& value, const std::string& name, std::string* trace = nullptr) const;
    // 64-bit numbers (REG_QWORD).
    bool ReadQWORD(uint64_t& value, const std::string& name, std::string* trace = nullptr) const;
    // Text (REG_SZ; an expandable string counts as missing).
    bool ReadString(std::string& value, const std::string& name,
                    std::string* trace = nullptr) const;
    // Texts of one REG_MULTI_SZ value; the vector is replaced only when the value is found.
    bool ReadMultiString(std::vector<std::string>& values, const std::string& name,
                         std::string* trace = nullptr) const;
    // Bytes of one REG_BINARY value; the vector is replaced only when the value is found.
    bool ReadBinary(std::vector<unsigned char>& bytes, const std::string& name,
                    std::string* trace = nullptr) const;

    // Lists as numbered values; `maxCount` 0 reads to the end of the list. Return the number
    // of elements appended.
    size_t ReadDWORDVector(std::vector<uint32_t>& values, const std::string& name,
                           size_t maxCount = 0, bool zeroBased = false,
                           std::string* trace = nullptr) const;
    size_t ReadIntVector(std::vector<int>& values, const std::string& name, size_t maxCount = 0,
                         bool zeroBased = false, std::string* trace = nullptr) const;
    size_t ReadBOOLVector(std::vector<int>& values, const std::string& name, size_t maxCount = 0,
                          bool zeroBased = false, std::string* trace = nullptr) const;
    size_t ReadBoolDeque(std::deque<bool>& values, const std::string& name, size_t maxCount = 0,
                         bool zeroBased = false, std::string* trace = nullptr) const;
    size_t ReadStringVector(std::vector<std::string>& values, const std::string& name,
                            size_t maxCount = 0, bool zeroBased = false,
                            std::string* trace = nullptr) const;

    // Writes throw RegCantWriteException (detail: the value name) when the key was opened
    // without write access, has been deleted, or the store cannot be written.
    void WriteDWORD(uint32_t value, const std::string& name, std::string* trace = nullptr);
    void WriteBool(int value, const std::string& name, std::string* trace = nullptr);
    void WriteQWORD(uint64_t value, const std::string& name, std::string* trace = nullptr);
    void WriteString(const std::string& value, const std::string& name,
                     std::string* trace = nullptr);
    void WriteMultiString(const std::vector<std::string>& values, const std::string& name,
                          std::string* trace = nullptr);
    // An empty byte list is refused (RegCantWriteException) and nothing is written.
    void WriteBinary(const std::vector<unsigned char>& bytes, const std::string& name,
                     std::string* trace = nullptr);

    // One numbered value per element, in order. Values of a longer earlier list stay: call
    // DeleteValues first when a list may shrink. On failure the elements before the failing
    // one are written, and the exception names the failing element.
    void WriteDWORDVector(const std::vector<uint32_t>& values, const std::string& name,
                          bool zeroBased = false, std::string* trace = nullptr);
    void WriteIntVector(const std::vector<int>& values, const std::string& name,
                        bool zeroBased = false, std::string* trace = nullptr);
    void WriteBOOLVector(const std::vector<int>& values, const std::string& name,
                         bool zeroBased = false, std::string* trace = nullptr);
    void WriteBoolDeque(const std::deque<bool>& values, const std::string& name,
                        bool zeroBased = false, std::string* trace = nullptr);
    void WriteStringVector(const std::vector<std::string>& values, const std::string& name,
                           bool zeroBased = false, std::string* trace = nullptr);

    // Subkey names (ordered without regard to case) and value names (in the order they were
    // first written).
    std::vector<std::string> GetSubkeyNames() const;
    std::vector<std::string> GetValueNames() const;

    // Deletes a subkey (a path is allowed); without `recursive` only a key without subkeys
    // can go (RegCantWriteException otherwise). A missing key gives RegNoSuchKeyException.
    void DeleteSubKey(const std::string& name, bool recursive);
    // A missing value gives RegNoSuchKeyException, other failures RegCantWriteException.
    void DeleteValue(const std::string& name);
    // Deletes the numbered values of a list, up to the first number without a value.
    void DeleteValues(const std::string& name, bool zeroBased = false);

private:
    void Init(const BTLRegistryHandle* parent, HKEY root, const std::string& subkey, bool write,
              bool create);
    // Finds the raw value; false when missing or the key is not open.
    bool Query(const std::string& name, uint32_t& type, std::string& data) const;
    // Stores one raw value; throws RegCantWriteException(name) on failure.
    void SetValue(const std::string& name, uint32_t type, std::string data);
    void RequireWritable(const std::string& name) const;

    std::unique_ptr<BTLRegistryHandle> handle_;  // null when no key is open
};

}  // namespace btl
