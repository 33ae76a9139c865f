#pragma once

#include <filesystem>
#include <string>

namespace plexaro::testing {

// A private installation root for one test: a fresh temporary folder with bin/, logs and
// registry below it, and PLEXARO_HOME, PLEXARO_REGISTRY and PLEXARO_RUN pointing into it for
// this process and the children it starts. Removed again (with everything in it) on
// destruction, and the three variables are restored. Tests run side by side under `ctest -j`
// because each one owns its own root.
class TempInstallation {
public:
    TempInstallation();
    ~TempInstallation();
    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Home() const { return root_; }
    std::filesystem::path RegistryDir() const { return root_ / "registry"; }
    std::filesystem::path RunDir() const { return root_ / "run"; }
    std::filesystem::path Path(const std::string& relative) const { return root_ / relative; }

    // Keeps the folder after the test, for looking at what it left behind.
    void Keep() { keep_ = true; }

private:
    std::filesystem::path root_;
    bool keep_ = false;
    struct Saved {
        bool had = false;
        std::string value;
    } saved_[3];
};

// Reads a whole file into a string (binary); empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Folder that holds the built programs and libraries (the build tree's bin/).
std::filesystem::path BinDir();

}  // namespace plexaro::testing
