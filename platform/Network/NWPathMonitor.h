// NWPathMonitor: watches the system's network path and reports it to a
// handler on the queue the caller gives.
//
// The system's path comes from GIO's network monitor (GNetworkMonitor:
// no network available -> unsatisfied; a captive portal -> requires
// connection; otherwise satisfied), watched on one process-wide thread that
// runs its own GLib main context. start(queue) reports the current path once,
// soon after, and then every change the system reports (also one that leaves
// the status as it was). Reports to one monitor arrive one at a time and in
// order, also on a concurrent queue. A started monitor keeps itself alive and
// reporting until cancel() stops it, as the platform's does; a cancelled
// monitor cannot be started again. The handler is never called on the thread
// that calls start().
//
// hostDidChangePath() is the system reporting a new path: GIO's signal goes
// through it, and tests call it to stand in for the system.
//
// Thread-safe. The queue must outlive the monitor (global and main queues do).
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Network/NWPath.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Network {

class NWPathMonitor : public std::enable_shared_from_this<NWPathMonitor> {
public:
    using PathUpdateHandler = std::function<void(NWPath)>;

    // A monitor of every interface type.
    static std::shared_ptr<NWPathMonitor> make();
    ~NWPathMonitor();

    // pathUpdateHandler; set it before start().
    void setPathUpdateHandler(PathUpdateHandler);
    void start(Foundation::DispatchQueue& queue);
    void cancel();

    // The path last reported to this monitor (unsatisfied before the first report).
    NWPath currentPath() const;

    // The system's path changed: every started monitor reports it.
    static void hostDidChangePath(NWPath);

private:
    NWPathMonitor() = default;
    void enqueue(NWPath);
    void drain();

    mutable std::mutex m_mutex;
    PathUpdateHandler m_handler;
    Foundation::DispatchQueue* m_queue { nullptr };
    bool m_cancelled { false };
    NWPath m_currentPath;
    std::deque<NWPath> m_pending;
    bool m_draining { false };
};

} // namespace Network
