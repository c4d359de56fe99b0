#include "Foundation/PendingWrites.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Foundation {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t pending { 0 };
};

State& state()
{
    // Never destroyed: tokens may be dropped on other threads while the process ends.
    static auto* shared = new State;
    return *shared;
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

bool PendingWrites::waitForAll(Seconds timeout)
{
    auto& shared = state();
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
