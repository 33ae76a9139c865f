#pragma once

// The Kernel's thread and task tables: the default ones, or the "lite" ones when the registry
// setting "Strategy" is exactly "lite".

#include <ServerFramework/ThreadPool.h>

#include <string>

// Task IDs of the Kernel's tasks.
enum EKernelTaskId : uint32_t {
    eTaskHandlerData = 0,
    eTaskHandlerStatus = 1,
    eTaskHandlerControl = 2,
    eTaskHandlerProcess = 3,
    eTaskHandlerFeedback = 4,
    eTaskHttpStatusSvr = 5,
    eTaskStatusCtrlSvr = 6,
    eTaskStatusDataSvr = 7,
    eTaskStatusToolCliCtrl = 8,
    eTaskStatusToolCliData = 9,
    eTaskConfigLink = 10,
    eTaskKernelStsCtrl = 11,
};

// Replaces `config`'s tables with the Kernel's for `strategy`.
void LoadKernelTables(thrdpool::CThreadPoolConfig& config, const std::string& strategy);
