// The shared record status table between an output handler (creator) and input handlers
// (readers): real shared memory and a real robust mutex, with the creator ending cleanly, being
// killed, and a mutex abandoned by a thread that ended holding it.

#include <Brantel/BTLIpcMmapTree.h>
#include <Brantel/BTLMutex.h>
#include <HandlerFrame/RecordStatusTable.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/SkipUnderTsan.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ovrel::CRecordStatusTable;
using ovrel::RecordStatus;
using plexaro::testing::LogCapture;

std::string UniqueName() {
    static int counter = 0;
    return "dfttest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

std::int32_t CodeOf(CRecordStatusTable& table, const std::string& record) {
    RecordStatus status;
    switch (table.QueryRecordStatus(record, status)) {
        case ovrel::eRecordStatusFound:
            return status.code;
        case ovrel::eRecordStatusNotFound:
            return -1;
        default:
            return -2;
    }
}

TEST(RecordStatusTable, AnInputHandlerAttachesOnceTheTableExists) {
    LogCapture log;
    const std::string name = UniqueName();
    CRecordStatusTable input(name);
    input.Initialise(CRecordStatusTable::eRoleInput);
    input.Attach();
    EXPECT_FALSE(input.IsAttached());
    EXPECT_EQ(-2, CodeOf(input, "EURX"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Failed to attach to record status shared memory resource."));

    CRecordStatusTable output(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    output.SetRecordStatus("EURX", RecordStatus{400});
    input.Attach();
    ASSERT_TRUE(input.IsAttached());
    EXPECT_EQ(400, CodeOf(input, "EURX"));
    EXPECT_EQ(-1, CodeOf(input, "EUR"));
    EXPECT_EQ(-1, CodeOf(input, "EURXY"));
}

TEST(RecordStatusTable, SetOverwriteAndDrop) {
    LogCapture log;
    const std::string name = UniqueName();
    CRecordStatusTable output(name), input(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    input.Initialise(CRecordStatusTable::eRoleInput);
    output.SetRecordStatus("AB", RecordStatus{2});
    output.SetRecordStatus("A", RecordStatus{3});
    output.SetRecordStatus("A", RecordStatus{420});
    output.SetRecordStatus("", RecordStatus{5});
    output.DropRecordStatus("AB");
    output.DropRecordStatus("ABC");
    EXPECT_EQ(420, CodeOf(input, "A"));
    EXPECT_EQ(-1, CodeOf(input, "AB"));
    EXPECT_EQ(5, CodeOf(input, ""));
    output.SetRecordStatus("AB", RecordStatus{2});
    output.DropRecordStatus("A");
    EXPECT_EQ(-1, CodeOf(input, "A"));
    EXPECT_EQ(2, CodeOf(input, "AB"));
    // Readers never write.
    input.SetRecordStatus("X", RecordStatus{1});
    EXPECT_EQ(-1, CodeOf(input, "X"));
    EXPECT_TRUE(log.Errors().empty());
}

struct AddTen : ovrel::ISetRecordStatus {
    void OnSetRecordStatus(const std::string& record, bool isNew, RecordStatus& status) override {
        seen.push_back(record + (isNew ? " new " : " old ") + std::to_string(status.code));
        status.code += 10;
    }
    std::vector<std::string> seen;
};

struct Collect : ovrel::IQueryRecordStatus {
    void OnQueryRecordStatus(const std::string& record, const RecordStatus& status) override {
        seen.push_back(record + " " + std::to_string(status.code));
    }
    std::vector<std::string> seen;
};

TEST(RecordStatusTable, CallbackFormsSeeAndChangeTheStoredCode) {
    LogCapture log;
    const std::string name = UniqueName();
    CRecordStatusTable output(name), input(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    input.Initialise(CRecordStatusTable::eRoleInput);
    AddTen add;
    output.SetRecordStatus("R1", &add);
    output.SetRecordStatus("R1", &add);
    EXPECT_EQ((std::vector<std::string>{"R1 new 0", "R1 old 10"}), add.seen);
    Collect collect;
    EXPECT_EQ(ovrel::eRecordStatusFound, input.QueryRecordStatus("R1", &collect));
    EXPECT_EQ(ovrel::eRecordStatusNotFound, input.QueryRecordStatus("R2", &collect));
    EXPECT_EQ(std::vector<std::string>{"R1 20"}, collect.seen);
}

// The output handler ends and a new one starts: readers answer 2 in between and attach again.
TEST(RecordStatusTable, ReadersFollowANewCreator) {
    LogCapture log;
    const std::string name = UniqueName();
    CRecordStatusTable input(name);
    input.Initialise(CRecordStatusTable::eRoleInput);
    {
        CRecordStatusTable output(name);
        output.Initialise(CRecordStatusTable::eRoleOutput);
        output.SetRecordStatus("R", RecordStatus{400});
        input.Attach();
        EXPECT_EQ(400, CodeOf(input, "R"));
    }
    EXPECT_EQ(-2, CodeOf(input, "R"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Failed to access record status shared memory resource."));
    CRecordStatusTable output(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    output.SetRecordStatus("R", RecordStatus{405});
    input.Attach();
    EXPECT_EQ(405, CodeOf(input, "R"));
}

// A thread that ends holding the shared mutex abandons it.
void AbandonMutex(const std::string& name) {
    btl::BTLMutex mutex;
    mutex.Open((std::string(btl::BTLIpcMmapTree::c_szMutexPrefix) + name).c_str(), 0x001F0001,
               false);
    std::thread([&] { mutex.Claim(1000); }).join();
}

TEST(RecordStatusTable, AnAbandonedMutexNeverEndsAHandler) {
    SKIP_UNDER_TSAN();
    LogCapture log;
    const std::string name = UniqueName();
    CRecordStatusTable output(name), input(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    input.Initialise(CRecordStatusTable::eRoleInput);
    output.SetRecordStatus("R1", RecordStatus{420});
    EXPECT_EQ(420, CodeOf(input, "R1"));

    // Seen by a reader: unavailable, and attached again on the next tick.
    AbandonMutex(name);
    EXPECT_EQ(-2, CodeOf(input, "R1"));
    input.Attach();
    EXPECT_EQ(420, CodeOf(input, "R1"));

    // Seen by the creator: an error line, the table rebuilt with every code, this one included.
    AbandonMutex(name);
    output.SetRecordStatus("R2", RecordStatus{2});
    EXPECT_GE(log.Count(btl::LOG_LEVEL_ERROR,
                        "Failed to allocate/access resources for shared record status table."),
              1);
    EXPECT_EQ(-2, CodeOf(input, "R1"));
    input.Attach();
    EXPECT_EQ(420, CodeOf(input, "R1"));
    EXPECT_EQ(2, CodeOf(input, "R2"));
}

// A long name of its own: each takes a chain of blocks, so that the pool fills after some 27,000.
std::string LongName(int n) {
    return "F" + std::to_string(n) + "-" + std::string(240, 'x');
}

TEST(RecordStatusTable, AFullPoolHoldsNewNamesBackAndReadersRefuseWhatTheyDoNotFind) {
    LogCapture log;
    const std::string name = UniqueName();
    CRecordStatusTable output(name), input(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    input.Initialise(CRecordStatusTable::eRoleInput);
    output.SetRecordStatus("GBP=", RecordStatus{420});
    EXPECT_EQ(-1, CodeOf(input, "EUR="));

    const std::string full = "Failed to allocate/access resources for shared record status table.";
    int filled = 0;
    while (filled < 60000 && log.Count(btl::LOG_LEVEL_ERROR, full) == 0)
        output.SetRecordStatus(LongName(filled++), RecordStatus{7});
    ASSERT_GE(log.Count(btl::LOG_LEVEL_ERROR, full), 1) << "the pool never filled";
    // Names held stay; a name the pool refused, or one never set, can no longer be vouched for.
    EXPECT_EQ(420, CodeOf(input, "GBP="));
    EXPECT_EQ(7, CodeOf(input, LongName(0)));
    EXPECT_EQ(-2, CodeOf(input, LongName(filled - 1)));
    EXPECT_EQ(-2, CodeOf(input, "EUR="));
    // The error line is throttled however often the pool refuses.
    for (int k = 0; k < 50; ++k) output.SetRecordStatus(LongName(filled + k), RecordStatus{9});
    EXPECT_LE(log.Count(btl::LOG_LEVEL_ERROR, full), 10);
    for (int k = 0; k < 50; ++k) output.DropRecordStatus(LongName(filled + k));

    // Dropping held names frees blocks for the names held back; once all fit, not found is
    // "not found" again.
    for (int k = 0; k < 20; ++k) output.DropRecordStatus(LongName(k));
    EXPECT_EQ(-1, CodeOf(input, LongName(0)));
    EXPECT_EQ(7, CodeOf(input, LongName(filled - 1)));
    EXPECT_EQ(-1, CodeOf(input, "EUR="));
    EXPECT_EQ(420, CodeOf(input, "GBP="));
}

// The output handler's process is killed while an input handler is attached.
TEST(RecordStatusTableProcess, AKilledCreatorIsNoticedAndReplaced) {
    LogCapture log;
    const std::string name = UniqueName();
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CRecordStatusTable output(name);
        output.Initialise(CRecordStatusTable::eRoleOutput);
        output.SetRecordStatus("EURX", RecordStatus{420});
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    close(ready[0]);

    CRecordStatusTable input(name);
    input.Initialise(CRecordStatusTable::eRoleInput);
    EXPECT_EQ(420, CodeOf(input, "EURX"));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    input.Attach();  // the next timer tick
    EXPECT_EQ(-2, CodeOf(input, "EURX"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Failed to access record status shared memory resource."));
    input.Attach();
    EXPECT_FALSE(input.IsAttached());

    CRecordStatusTable output(name);
    output.Initialise(CRecordStatusTable::eRoleOutput);
    output.SetRecordStatus("EURX", RecordStatus{3});
    input.Attach();
    EXPECT_EQ(3, CodeOf(input, "EURX"));
}

}  // namespace
