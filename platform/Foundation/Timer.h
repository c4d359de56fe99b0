// Timer: a one-shot or repeating timer on a run loop (the main one).
//
// Like the platform's timer, a scheduled timer is kept alive by its run loop
// until it is invalidated or, for a one-shot timer, until it has fired. An
// owner that holds its timer invalidates it when it goes away. A repeating
// timer that falls behind fires once and then keeps its original phase.
#pragma once

#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace Foundation {

enum class Repeats { No, Yes };

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(const std::shared_ptr<Timer>&)>;

    // Made and added to the main run loop in the default mode.
    static std::shared_ptr<Timer> scheduledTimer(Seconds interval, Repeats, Block);
    // Made but not scheduled: add it with addToRunLoop().
    static std::shared_ptr<Timer> make(Seconds interval, Repeats, Block);

    void addToRunLoop(RunLoop& = RunLoop::main());
    void fire();
    void invalidate();

    bool isValid() const { return m_valid; }
    bool repeats() const { return m_repeats == Repeats::Yes; }
    Seconds timeInterval() const { return m_interval; }
    TimePoint fireDate() const { return m_fireDate; }

    ~Timer();

private:
    Timer(Seconds interval, Repeats, Block);
    void scheduleNext(TimePoint when);

    Seconds m_interval;
    Repeats m_repeats;
    Block m_block;
    bool m_valid { true };
    RunLoop* m_runLoop { nullptr };
    RunLoop::EntryID m_entry { 0 };
    TimePoint m_fireDate;
};

} // namespace Foundation
