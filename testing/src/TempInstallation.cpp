#include "PlexaroTesting/TempInstallation.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace plexaro::testing {
namespace {
const char* const kVariables[3] = {"PLEXARO_HOME", "PLEXARO_REGISTRY", "PLEXARO_RUN"};
}

TempInstallation::TempInstallation() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plexaro-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary installation root");
    }
    root_ = pattern;
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directories(root_ / "registry");
    const std::string values[3] = {root_.string(), RegistryDir().string(), RunDir().string()};
    for (int i = 0; i < 3; ++i) {
        if (const char* old = std::getenv(kVariables[i])) {
            saved_[i].had = true;
            saved_[i].value = old;
        }
        setenv(kVariables[i], values[i].c_str(), 1);
    }
}

TempInstallation::~TempInstallation() {
    for (int i = 0; i < 3; ++i) {
        if (saved_[i].had) {
            setenv(kVariables[i], saved_[i].value.c_str(), 1);
        } else {
            unsetenv(kVariables[i]);
        }
    }
    if (!keep_) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::filesystem::path BinDir() { return PLEXARO_TEST_BIN_DIR; }

}  // namespace plexaro::testing
