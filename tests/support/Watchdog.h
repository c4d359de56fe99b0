// Ends the test process with a failure when the work it guards has not
// finished in time, so a test that deadlocks fails with a message instead of
// hanging until CTest's own time-out. Guard a scope of real-thread work:
//
//   QuillTesting::Watchdog watchdog(std::chrono::seconds(60), "the two savers");
//
// The limit is a ceiling for a stuck test, not a timing check: set it far
// above what the work takes on a loaded machine under ThreadSanitizer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace QuillTesting {

class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : m_thread([this, limit, what = std::move(what)] {
            std::unique_lock lock(m_lock);
            if (!m_finished.wait_for(lock, limit, [&] { return m_done; })) {
                std::fprintf(stderr, "Watchdog: %s did not finish within %lld s (deadlock)\n", what.c_str(),
                    static_cast<long long>(limit.count()));
                std::_Exit(EXIT_FAILURE);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard guard(m_lock);
            m_done = true;
        }
        m_finished.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_finished;
    bool m_done { false };
    std::thread m_thread;
};

} // namespace QuillTesting
