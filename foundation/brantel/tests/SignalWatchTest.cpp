#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "Brantel/BTLSignalWatch.h"

namespace {

bool IsBlocked(int signo) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signo) == 1;
}

TEST(BTLScopedSignalBlock, ThreadsStartedMeanwhileInheritTheMaskAndTheOldOneComesBack) {
    // SIGUSR2 is blocked before: it stays blocked afterwards.
    ASSERT_TRUE(btl::BlockProcessSignals({SIGUSR2}));
    ASSERT_FALSE(IsBlocked(SIGUSR1));
    {
        btl::BTLScopedSignalBlock block{SIGUSR1};
        EXPECT_TRUE(IsBlocked(SIGUSR1));
        bool inherited = false;
        std::thread([&inherited] { inherited = IsBlocked(SIGUSR1); }).join();
        EXPECT_TRUE(inherited);
    }
    EXPECT_FALSE(IsBlocked(SIGUSR1));
    EXPECT_TRUE(IsBlocked(SIGUSR2));
    sigset_t usr2;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    pthread_sigmask(SIG_UNBLOCK, &usr2, nullptr);
}

}  // namespace
