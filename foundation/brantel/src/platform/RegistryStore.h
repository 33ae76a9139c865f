#pragma once

// The file-backed registry store: one text file per hive in the registry folder
// ($PLEXARO_REGISTRY, else $PLEXARO_HOME/registry, else "registry" below the installation
// root). Every process keeps the last tree it read of each hive file and reads the file again
// only when it changed (device, inode, size and modification time differ). Readers load under
// a shared flock on the hive's lock file; writers hold an exclusive flock on it while they read
// the newest tree, change it, write a temporary file, fsync it and rename it over the hive, so
// writers of different processes never lose each other's values and a reader never sees half
// a file.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/RegistryTree.h"

namespace btl::platform {

enum class RegHive { LocalMachine, CurrentUser };

// Raised by RegistryHive::Modify when the hive file cannot be written.
struct RegStoreWriteError {
    std::string reason;
};

class RegistryHive {
public:
    // The process-wide store of the hive's file in the registry folder named by the
    // environment at this moment. Thread-safe.
    static RegistryHive& For(RegHive hive);

    RegistryHive(std::string path, std::string title);
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    const std::string& Path() const { return path_; }

    // Runs `reader` on the newest tree while no other thread of this process changes it.
    void Read(const std::function<void(const RegKeyNode& root)>& reader);

    // Runs `change` on the newest tree with the hive locked against every other writer, and
    // stores the result when `change` returns true (false: nothing changed, nothing written).
    // An exception from `change` passes through and nothing is stored. Throws
    // RegStoreWriteError when the file cannot be written.
    void Modify(const std::function<bool(RegKeyNode& root)>& change);

private:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        int64_t mtimeNs = -1;
        bool operator==(const Stamp&) const = default;
    };

    // Makes root_ the tree of the file as it is now. Caller holds mutex_ (and, for writers,
    // the exclusive flock).
    void Refresh(bool haveLock);
    void Load();
    void Store();
    static Stamp StampOf(const struct ::stat& st);
    std::string LockPath() const { return path_ + ".lock"; }

    std::string path_;
    std::string title_;
    std::mutex mutex_;
    std::unique_ptr<RegKeyNode> root_;
    Stamp stamp_;
    bool loaded_ = false;   // root_ and stamp_ describe the file
    bool readable_ = true;  // false: the file exists but could not be read; writers refuse
};

// The registry folder the environment names now.
std::string RegistryDirectory();

}  // namespace btl::platform
