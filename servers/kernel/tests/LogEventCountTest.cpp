// Error and Warn entries logged on any thread reach the Kernel status task (inter-task group 0,
// endpoint 0) as running counts; entries logged before the task has joined are counted but
// their messages go back to the pool.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/LoggingProc.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "PlexaroTesting/RunUntil.h"

namespace {

struct StatusTask : itm::ITaskMsgEpSink<CKernelMsg> {
    void OnTaskMsgs(CKernelMsgEp* endpoint, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            CKernelMsg* message = endpoint->Pop();
            received.push_back(std::to_string(message->GetType()) + ":" +
                               std::to_string(message->GetUInt32()));
            message->Release();
        }
    }
    std::vector<std::string> received;
};

TEST(LogEventCount, WarningsAndErrorsReachTheStatusTask) {
    plexaro::testing::TempInstallation install;
    nvlconst::DestroyInstance();
    btl::InitializeLoggingDir("LogEventCountTest", false, install.Path("logs").c_str(), true,
                              false);
    CApplication* application = CApplication::Instance();
    nvllog::CLoggingProc::Instance()->Start(c_kernelAppName, &application->GetEventManager(),
                                            application);

    std::thread([] { btl::LogWarn("before the task joined"); }).join();
    EXPECT_EQ(application->GetMsgPool().GetFreeCount(), 64u);

    btl::BTLEventManager em;
    StatusTask task;
    {
        CKernelMsgEp endpoint(&em, &task);
        application->GetInterTaskRouter().AddEndpoint(0, 0, &endpoint);
        std::thread([] {
            btl::LogWarn("from a pool thread");
            btl::LogErr("an error");
            btl::LogInfo("not counted");
        }).join();
        ASSERT_TRUE(RunUntil(em, [&] { return task.received.size() >= 2; }));
        application->GetInterTaskRouter().RemoveEndpoint(0, 0);
    }
    EXPECT_EQ(task.received, (std::vector<std::string>{"6:2", "5:1"}));

    nvllog::CLoggingProc::DestroyInstance();
    CApplication::DestroyInstance();
    btl::ShutdownLogging();
    nvlconst::DestroyInstance();
}

}  // namespace
