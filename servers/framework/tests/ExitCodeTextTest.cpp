// The exit-code text of supervision messages.

#include <ServerFramework/ManagedProcess.h>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

TEST(ExitCodeText, HexCodeWithTheSignalWhenOneEndedTheProcess) {
    struct Case {
        uint32_t code;
        int signal;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Exit Code = [0x0]"},
        {173, 0, "Exit Code = [0xad]"},
        {128 + SIGKILL, SIGKILL, "Exit Code = [0x89] (SIGKILL)"},
        {128 + SIGSEGV, SIGSEGV, "Exit Code = [0x8b] (SIGSEGV)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatExitCodeText(c.code, c.signal), c.text);
}

}  // namespace
