#include "Foundation/PendingWrites.h"

#include "Foundation/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Foundation {

namespace {

// A write queued on the main queue; whoever takes its block first runs it.
struct MainWrite {
    std::function<void()> block;
    PendingWrites::Token pending;
};

struct State {
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t pending { 0 };
    // Weak: work the main run loop drops (a new loop in tests) drops its write too.
    std::deque<std::weak_ptr<MainWrite>> mainWrites;
};

State& state()
{
    // Never destroyed: tokens may be dropped on other threads while the process ends.
    static auto* shared = new State;
    return *shared;
}

void runMainWrite(const std::shared_ptr<MainWrite>& write)
{
    std::function<void()> block;
    PendingWrites::Token pending;
    {
        std::lock_guard lock(state().mutex);
        block = std::move(write->block);
        write->block = nullptr;
        pending = std::move(write->pending);
    }
    if (block)
        block();
}

} // namespace

PendingWrites::Token PendingWrites::begin()
{
    auto& shared = state();
    {
        std::lock_guard lock(shared.mutex);
        ++shared.pending;
    }
    return Token(static_cast<const void*>(&shared), [](const void*) {
        auto& shared = state();
        std::lock_guard lock(shared.mutex);
        if (--shared.pending == 0)
            shared.allDone.notify_all();
    });
}

void PendingWrites::dispatchToMain(std::function<void()> write)
{
    auto entry = std::make_shared<MainWrite>(MainWrite { std::move(write), begin() });
    {
        std::lock_guard lock(state().mutex);
        auto& queued = state().mainWrites;
        // Writes run in the order queued, so those done are at the front.
        while (!queued.empty() && queued.front().expired())
            queued.pop_front();
        queued.push_back(entry);
    }
    RunLoop::main().dispatch([entry] { runMainWrite(entry); });
}

bool PendingWrites::waitForAll(Seconds timeout)
{
    auto& shared = state();
    if (RunLoop::isMainThread()) {
        for (;;) {
            std::shared_ptr<MainWrite> next;
            {
                std::lock_guard lock(shared.mutex);
                while (!next && !shared.mainWrites.empty()) {
                    next = shared.mainWrites.front().lock();
                    shared.mainWrites.pop_front();
                }
            }
            if (!next)
                break;
            runMainWrite(next);
        }
    }
    std::unique_lock lock(shared.mutex);
    return shared.allDone.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(timeout), [&] { return shared.pending == 0; });
}

std::size_t PendingWrites::count()
{
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.pending;
}

} // namespace Foundation
