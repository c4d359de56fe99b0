// RunLoop: the main thread's event loop, on a real or a virtual clock.
//
// One main run loop per process. It runs dispatched blocks, delayed blocks and
// timers on the main thread, in order of due time (ties in order of
// submission). Any thread may dispatch to it; only the main thread drives it.
//
// Three ways to drive it:
//  - headless, real clock: run()/runFor() wait on a condition variable;
//  - headless, virtual clock (unit tests): time moves only through runFor()/
//    advance(), which fires every due entry in order, so no test sleeps;
//  - GLib: attachToGLibMainContext() puts one named GSource on the thread's
//    GMainContext whose ready time is the earliest due entry, so GTK and
//    WebKitGTK and our own work share one loop (WebKit's RunLoopGLib way).
//
// It does not know about modes beyond the default one, and it never runs work
// on another thread.
#pragma once

#include "Foundation/Time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Foundation {

enum class ClockKind { Real, Virtual };

class RunLoop {
public:
    using Function = std::function<void()>;
    using EntryID = std::uint64_t;

    // The main run loop. The thread that sets it up (or first asks for it) is
    // the main thread.
    static RunLoop& main();
    // Replaces the main run loop's clock and drops any pending work; called
    // once by the host at start-up and by each test's fixture.
    static void setUpMain(ClockKind);
    static bool isMainThread();

    ClockKind clockKind() const { return m_clockKind; }
    TimePoint now() const;

    // Any thread.
    void dispatch(Function);
    EntryID schedule(TimePoint when, Function);
    void cancel(EntryID);

    // Main thread only.
    void run();                  // until stop()
    void stop();                 // any thread
    void runFor(Seconds);        // virtual clock: advances time by the duration
    void advance(Seconds duration) { runFor(duration); }
    // Runs due work until `done` holds or `realTimeout` of wall time passes
    // (virtual time does not move). Returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, Seconds realTimeout);
    // Runs every entry that is due now, including those queued while running.
    void runPending();
    std::size_t pendingCount() const;

    // Hand the loop to the calling thread's default GMainContext (real clock only).
    void attachToGLibMainContext();
    bool isAttachedToGLib() const { return m_glibSource != nullptr; }
    // While held, GLib's main context leaves the loop's work queued, in
    // order, instead of running it (run() and runPending() still run it).
    // The desktop host holds it until its window's first frame is painted,
    // so that nothing the app queues at launch delays that frame.
    void setGLibDispatchHeld(bool);

    ~RunLoop();

private:
    struct Key {
        TimePoint when;
        EntryID id;
        auto operator<=>(const Key&) const = default;
    };

    explicit RunLoop(ClockKind);
    bool runOneDue(TimePoint limit, EntryID maxID);
    void wakeUp();
    void waitUntil(TimePoint deadline);
    void updateGLibReadyTime();

    ClockKind m_clockKind;
    TimePoint m_virtualNow { Seconds(1000) };

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::map<Key, Function> m_entries;
    std::map<EntryID, TimePoint> m_whenByID;
    EntryID m_nextID { 1 };
    bool m_stopRequested { false };
    void* m_glibSource { nullptr };
    std::atomic<bool> m_glibDispatchHeld { false };

    friend struct RunLoopGLibSource;
};

} // namespace Foundation
