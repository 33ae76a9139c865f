#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Brantel/BTLLocalSocket.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLLocalConnection;
using btl::BTLLocalListener;
using plexaro::testing::TempInstallation;

namespace {

constexpr const char* kName = "LocalSocketTestEp";

// Serves one connection: reads `requestSize` bytes, then answers `answer` and closes (or
// closes at once when the answer is empty). Returns what it read.
std::string ServeOne(BTLLocalListener& listener, size_t requestSize, const std::string& answer) {
    if (btl::WaitForObject(listener, 10'000) != btl::kWaitObject0) return "no client";
    BTLLocalConnection connection;
    uint32_t uid = 0;
    if (listener.Accept(connection, uid) != BTLLocalListener::EAccept::eAccepted) return "refused";
    if (uid != static_cast<uint32_t>(geteuid())) return "wrong uid";
    std::string request;
    while (request.size() < requestSize) {
        if (btl::WaitForObject(connection, 10'000) != btl::kWaitObject0) return "timed out";
        char buffer[64];
        const ptrdiff_t n = connection.Read(buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    if (!answer.empty() &&
        connection.Write(answer.data(), answer.size()) != static_cast<ptrdiff_t>(answer.size())) {
        return "write failed";
    }
    return request;
}

TEST(BTLLocalSocket, RequestAndAnswerOverAPrivateSocketFile) {
    TempInstallation inst;
    const std::string folder = inst.Root().string();
    BTLLocalListener listener;
    ASSERT_TRUE(listener.Listen(folder, kName, 5)) << std::strerror(errno);
    EXPECT_EQ(listener.GetPath(), folder + "/" + kName);
    struct stat st {};
    ASSERT_EQ(lstat(listener.GetPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string served;
    std::thread server([&] { served = ServeOne(listener, 5, std::string("\0ok", 3)); });
    std::string answer;
    const bool ok = btl::BTLLocalRequest(folder, kName, "hello", 3, answer, 10);
    server.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(served, "hello");
    EXPECT_EQ(answer, std::string("\0ok", 3));

    listener.Close();
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + kName));
}

TEST(BTLLocalSocket, RequestsFailWithoutAListenerOrAWholeAnswer) {
    TempInstallation inst;
    const std::string folder = inst.Root().string();
    std::string answer = "left";
    EXPECT_FALSE(btl::BTLLocalRequest(folder, kName, "x", 1, answer, 10));
    EXPECT_TRUE(answer.empty());

    BTLLocalListener listener;
    ASSERT_TRUE(listener.Listen(folder, kName, 5));
    std::thread server([&] { ServeOne(listener, 1, ""); });  // closes without an answer
    const bool ok = btl::BTLLocalRequest(folder, kName, "x", 1, answer, 10);
    const int error = errno;
    server.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, ECONNRESET);
}

TEST(BTLLocalSocket, AStaleFileIsReplacedAndALiveListenerKeepsItsName) {
    TempInstallation inst;
    const std::string folder = inst.Root().string();
    {
        // A socket file that nobody answers on, as a process that died leaves it.
        BTLLocalListener dead;
        ASSERT_TRUE(dead.Listen(folder, kName, 5));
        const std::string kept = folder + "/kept";
        std::filesystem::rename(dead.GetPath(), kept);
        dead.Close();
        std::filesystem::rename(kept, folder + "/" + kName);
    }
    BTLLocalListener first;
    ASSERT_TRUE(first.Listen(folder, kName, 5)) << std::strerror(errno);

    BTLLocalListener second;
    EXPECT_FALSE(second.Listen(folder, kName, 5));
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_FALSE(second.IsListening());
    second.Close();
    EXPECT_TRUE(std::filesystem::exists(first.GetPath()));  // not removed by the loser
}

TEST(BTLLocalSocket, AFolderBeyondTheSocketAddressLimitWorks) {
    TempInstallation inst;
    std::filesystem::path folder = inst.Root();
    while (folder.string().size() < 150) folder /= "a-rather-long-folder-name";
    std::filesystem::create_directories(folder);
    BTLLocalListener listener;
    ASSERT_TRUE(listener.Listen(folder.string(), kName, 5)) << std::strerror(errno);
    EXPECT_TRUE(std::filesystem::exists(folder / kName));
    std::string served;
    std::thread server([&] { served = ServeOne(listener, 2, "A"); });
    std::string answer;
    EXPECT_TRUE(btl::BTLLocalRequest(folder.string(), kName, "hi", 1, answer, 10));
    server.join();
    EXPECT_EQ(served, "hi");
    EXPECT_EQ(answer, "A");
}

}  // namespace
