#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TestDeadline.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace plexaro::testing {

bool DropFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    const std::filesystem::path aside = path.string() + ".tmp";
    {
        std::ofstream out(aside, std::ios::trunc);
        for (const std::string& line : lines) out << line << '\n';
    }
    std::filesystem::rename(aside, path);
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(4));
    while (std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace plexaro::testing
