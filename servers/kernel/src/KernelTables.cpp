#include "KernelTables.h"

#include <iterator>

namespace {

using thrdpool::c_oneThread;
using thrdpool::c_threadPerTask;

const thrdpool::ThreadRow c_defaultThreads[] = {
    {0, "Handler Data", c_threadPerTask, 5000},
    {1, "Handler Status", 4, 5000},
    {2, "Handler Process", 16, 0},
    {3, "HTTP Status", c_oneThread, 5000},
    {4, "Status Tool", 8, 5000},
    {5, "Config Link", c_oneThread, 5000},
    {6, "Status/Control", c_oneThread, 5000},
    {7, "Handler Feedback", 8, 5000},
};

const thrdpool::ThreadRow c_liteThreads[] = {
    {0, "Data/Feedback", c_oneThread, 5000},
    {1, "Status", c_oneThread, 5000},
    {2, "Handler Process", c_oneThread, 0},
    {3, "HTTP Sts/Cfg", c_oneThread, 5000},
};

struct TaskColumns {
    uint32_t id;
    const char* name;
    uint32_t defaultThread;
    uint32_t liteThread;
};

const TaskColumns c_tasks[] = {
    {0, "Handler Data", 0, 0},    {1, "Handler Status", 1, 1},   {2, "Handler Control", 1, 1},
    {3, "Handler Process", 2, 2}, {4, "Handler Feedback", 7, 0}, {5, "HTTP Status Svr", 3, 3},
    {6, "Status Ctrl Svr", 4, 1}, {7, "Status Data Svr", 4, 1},  {8, "Status Tool Cli", 4, 1},
    {9, "Status Tool Cli", 4, 1}, {10, "Config Link", 5, 3},     {11, "Kernel StsCtrl", 6, 1},
};

}  // namespace

void LoadKernelTables(thrdpool::CThreadPoolConfig& config, const std::string& strategy) {
    const bool lite = strategy == "lite";
    thrdpool::TaskRow tasks[std::size(c_tasks)];
    for (size_t i = 0; i < std::size(c_tasks); ++i) {
        tasks[i] = thrdpool::TaskRow{c_tasks[i].id, c_tasks[i].name,
                                     lite ? c_tasks[i].liteThread : c_tasks[i].defaultThread};
    }
    config.Clear();
    if (lite) {
        config.Load(c_liteThreads, std::size(c_liteThreads), tasks, std::size(tasks));
    } else {
        config.Load(c_defaultThreads, std::size(c_defaultThreads), tasks, std::size(tasks));
    }
}
