// NetworkConnection: whether the device has a usable network path, as the
// system's path monitor last said, announced to the whole app.
//
// startMonitoring() starts the monitor on the global background queue; each
// path update (the first one soon after the start) sets isConnected (true
// when the path is satisfied) and posts "onNetworkStatusChanged" on the
// default notification centre with the state as a bool object, on that
// background thread: observers that touch the interface hop to the main
// thread themselves. Every update posts, also when nothing changed and also
// once the connection object is gone. Nothing stops the monitor.
//
// shared() is made on first use and may be replaced with setShared(); later
// readers get the replacement. isConnected, the monitor and the shared
// instance are guarded, so any thread may read and replace them.
#pragma once

#include "Network/NWPathMonitor.h"
#include "SystemConfiguration/SCNetworkReachability.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Quillscope {

class NetworkConnection : public std::enable_shared_from_this<NetworkConnection> {
public:
    static std::shared_ptr<NetworkConnection> make();
    static std::shared_ptr<NetworkConnection> shared();
    static void setShared(std::shared_ptr<NetworkConnection>);

    std::shared_ptr<Network::NWPathMonitor> monitor() const;
    void setMonitor(std::shared_ptr<Network::NWPathMonitor>);
    bool isConnected() const { return m_isConnected.load(); }
    void setIsConnected(bool connected) { m_isConnected.store(connected); }

    // Meant to be called once per instance.
    void startMonitoring();

private:
    NetworkConnection();

    mutable std::mutex m_mutex;
    std::shared_ptr<Network::NWPathMonitor> m_monitor;
    std::atomic<bool> m_isConnected { false };
};

// The names of the notifications NetworkConnection posts.
class NetworkConnectionNotification {
public:
    enum class Case { onNetworkStatusChanged };

    static const NetworkConnectionNotification onNetworkStatusChanged;

    // init(rawValue:): exactly "onNetworkStatusChanged".
    static std::optional<NetworkConnectionNotification> fromRawValue(std::string_view);

    constexpr explicit NetworkConnectionNotification(Case value) : m_case(value) { }
    std::string rawValue() const { return "onNetworkStatusChanged"; }

    constexpr bool operator==(const NetworkConnectionNotification&) const = default;

private:
    Case m_case;
};

inline constexpr NetworkConnectionNotification NetworkConnectionNotification::onNetworkStatusChanged {
    NetworkConnectionNotification::Case::onNetworkStatusChanged
};

} // namespace Quillscope

// Hashed by its text.
template<>
struct std::hash<Quillscope::NetworkConnectionNotification> {
    std::size_t operator()(const Quillscope::NetworkConnectionNotification& name) const { return std::hash<std::string>()(name.rawValue()); }
};

namespace Quillscope {

// A holder of a reachability state and an optional reachability handle; it
// does nothing with them.
class NetworkReachability {
public:
    bool reachable { false };
    std::optional<SystemConfiguration::SCNetworkReachabilityRef> reachability;
};

} // namespace Quillscope
