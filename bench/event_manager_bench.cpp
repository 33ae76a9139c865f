#include <benchmark/benchmark.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "Brantel/BTLEvent.h"
#include "Brantel/BTLEventManager.h"

namespace {

constexpr int kTurnsPerRun = 10000;

// One event-manager turn: wait, pick the next of `objects` always-ready events in rotation,
// call its sink, empty the deferred deletions.
void BM_EventManagerTurn(benchmark::State& state) {
    btl::BTLEventManager manager;
    std::vector<std::unique_ptr<btl::BTLEvent>> events;
    struct Sink : btl::IBTLEventManagerSink {
        int turns = 0;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            if (++turns == kTurnsPerRun) btl::PostQuitMessage(0);
            return true;
        }
    } sink;
    for (int i = 0; i < state.range(0); ++i) {
        events.push_back(std::make_unique<btl::BTLEvent>());
        events.back()->Create(true, true, nullptr);
        manager.RegisterObject(events.back().get(), &sink);
    }
    for (auto _ : state) {
        sink.turns = 0;
        manager.Run();
    }
    state.SetItemsProcessed(state.iterations() * kTurnsPerRun);
}
BENCHMARK(BM_EventManagerTurn)->Arg(1)->Arg(8)->Arg(62);

// The raw baseline: one epoll_wait that finds one ready eventfd.
void BM_RawEpollWait(benchmark::State& state) {
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    const int fd = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    for (auto _ : state) {
        epoll_event out[4];
        benchmark::DoNotOptimize(epoll_wait(ep, out, 4, 0));
    }
    state.SetItemsProcessed(state.iterations());
    close(fd);
    close(ep);
}
BENCHMARK(BM_RawEpollWait);

// A thread message from another thread to an event manager, handed to OnWinMsg.
void BM_CrossThreadMessage(benchmark::State& state) {
    struct Manager : btl::BTLEventManager {
        std::atomic<int> handled{0};
        void OnWinMsg(btl::MSG*) override { handled.fetch_add(1, std::memory_order_release); }
    };
    std::atomic<Manager*> shared{nullptr};
    std::thread loop([&] {
        Manager manager;
        shared = &manager;
        manager.Run();
        shared = nullptr;
    });
    while (shared.load() == nullptr || shared.load()->GetHomeThreadId() == 0)
        std::this_thread::yield();
    Manager* manager = shared.load();
    const uint32_t home = manager->GetHomeThreadId();
    int sent = 0;
    for (auto _ : state) {
        btl::PostThreadMessage(home, btl::WM_USER, 0, 0);
        ++sent;
        while (manager->handled.load(std::memory_order_acquire) != sent) {
        }
    }
    manager->Stop();
    loop.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossThreadMessage)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
