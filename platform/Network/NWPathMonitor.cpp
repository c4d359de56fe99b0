#include "Network/NWPathMonitor.h"

#include <condition_variable>
#include <gio/gio.h>
#include <optional>
#include <thread>
#include <vector>

namespace Network {

namespace {

NWPath pathFrom(GNetworkMonitor* monitor)
{
    if (!g_network_monitor_get_network_available(monitor))
        return { NWPath::Status::unsatisfied };
    if (g_network_monitor_get_connectivity(monitor) == G_NETWORK_CONNECTIVITY_PORTAL)
        return { NWPath::Status::requiresConnection };
    return { NWPath::Status::satisfied };
}

// The system's path for the whole process: GIO's network monitor, watched on
// a thread of its own, and the monitors that report it.
class SystemPath {
public:
    static SystemPath& shared()
    {
        // Never destroyed: the GLib thread runs until the process ends.
        static auto* system = new SystemPath();
        return *system;
    }

    // A started monitor is kept (and keeps reporting) until it is cancelled,
    // also when its owner has let it go.
    void attach(const std::shared_ptr<NWPathMonitor>& monitor, std::function<void(NWPath)> enqueue)
    {
        std::lock_guard lock(m_mutex);
        m_monitors.push_back({ monitor, std::move(enqueue) });
        // Until GIO has answered, the path is reported as unsatisfied; its
        // first answer follows as a change.
        m_monitors.back().enqueue(m_path.value_or(NWPath {}));
    }

    void detach(const NWPathMonitor* monitor)
    {
        std::vector<Entry> detached; // released outside the lock
        std::lock_guard lock(m_mutex);
        for (auto it = m_monitors.begin(); it != m_monitors.end();) {
            if (it->monitor.get() == monitor) {
                detached.push_back(std::move(*it));
                it = m_monitors.erase(it);
            } else {
                ++it;
            }
        }
    }

    void report(NWPath path)
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        for (auto& entry : m_monitors)
            entry.enqueue(path);
    }

private:
    struct Entry {
        std::shared_ptr<NWPathMonitor> monitor;
        std::function<void(NWPath)> enqueue;
    };

    SystemPath()
    {
        std::thread([this] { watch(); }).detach();
        // The first answer usually comes at once; a system bus that does not
        // answer must not hold up the caller for long.
        std::unique_lock lock(m_mutex);
        m_condition.wait_for(lock, std::chrono::seconds(5), [&] { return m_path.has_value(); });
    }

    static void onNetworkChanged(GNetworkMonitor* monitor, gboolean, gpointer)
    {
        NWPathMonitor::hostDidChangePath(pathFrom(monitor));
    }

    void watch()
    {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        // The default monitor watches the system on the context that is the
        // thread default when it is made: this thread's, unless a host made it
        // first on its own loop (then its signal comes on that loop's thread).
        GNetworkMonitor* monitor = g_network_monitor_get_default();
        g_signal_connect(monitor, "network-changed", G_CALLBACK(onNetworkChanged), nullptr);
        // Monitors attached already (only when the answer came late) get it as a change.
        report(pathFrom(monitor));
        m_condition.notify_all();
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        g_main_loop_run(loop);
    }

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::optional<NWPath> m_path;
    std::vector<Entry> m_monitors;
};

} // namespace

std::shared_ptr<NWPathMonitor> NWPathMonitor::make()
{
    return std::shared_ptr<NWPathMonitor>(new NWPathMonitor());
}

NWPathMonitor::~NWPathMonitor() = default;

void NWPathMonitor::setPathUpdateHandler(PathUpdateHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void NWPathMonitor::start(Foundation::DispatchQueue& queue)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_queue || m_cancelled)
            return;
        m_queue = &queue;
    }
    SystemPath::shared().attach(shared_from_this(), [this](NWPath path) { enqueue(path); });
}

void NWPathMonitor::cancel()
{
    PathUpdateHandler released;
    bool started;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        m_pending.clear();
        released = std::move(m_handler);
        started = m_queue != nullptr;
    }
    if (started)
        SystemPath::shared().detach(this);
}

NWPath NWPathMonitor::currentPath() const
{
    std::lock_guard lock(m_mutex);
    return m_currentPath;
}

void NWPathMonitor::hostDidChangePath(NWPath path)
{
    SystemPath::shared().report(path);
}

void NWPathMonitor::enqueue(NWPath path)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled)
        return;
    m_pending.push_back(path);
    if (m_draining)
        return;
    m_draining = true;
    m_queue->async([self = shared_from_this()] { self->drain(); });
}

void NWPathMonitor::drain()
{
    for (;;) {
        NWPath path;
        PathUpdateHandler handler;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty() || m_cancelled) {
                m_draining = false;
                return;
            }
            path = m_pending.front();
            m_pending.pop_front();
            m_currentPath = path;
            handler = m_handler;
        }
        if (handler)
            handler(path);
    }
}

} // namespace Network
