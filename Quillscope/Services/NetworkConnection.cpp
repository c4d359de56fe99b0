/*
 * Keeps one process-wide NetworkConnection in a static slot guarded by sharedMutex, and turns
 * path-monitor updates into the atomic isConnected flag plus a notification. shared() builds the
 * instance on first use under the lock, and setShared swaps it, so later shared() callers get the
 * replacement. startMonitoring copies the monitor under the instance mutex. It then installs a
 * handler that holds only a weak reference, so that handler does not keep the connection alive.
 */
#include "Services/NetworkConnection.h"

#include "Foundation/NotificationCenter.h"

namespace Quillscope {

namespace {

std::mutex sharedMutex;
std::shared_ptr<NetworkConnection>& sharedConnection()
{
    // A function-local static, so the slot is created once; every read or assignment of it happens
    // with sharedMutex held.
    static std::shared_ptr<NetworkConnection> connection;
    return connection;
}

} // namespace

NetworkConnection::NetworkConnection()
    : m_monitor(Network::NWPathMonitor::make())
{
}

std::shared_ptr<NetworkConnection> NetworkConnection::make()
{
    // The constructor is private, so std::make_shared cannot reach it; the object is built with
    // new inside the class instead.
    return std::shared_ptr<NetworkConnection>(new NetworkConnection());
}

std::shared_ptr<NetworkConnection> NetworkConnection::shared()
{
    std::lock_guard lock(sharedMutex);
    auto& connection = sharedConnection();
    if (!connection)
        connection = make();
    return connection;
}

void NetworkConnection::setShared(std::shared_ptr<NetworkConnection> connection)
{
    std::lock_guard lock(sharedMutex);
    sharedConnection() = std::move(connection);
}

std::shared_ptr<Network::NWPathMonitor> NetworkConnection::monitor() const
{
    std::lock_guard lock(m_mutex);
    return m_monitor;
}

void NetworkConnection::setMonitor(std::shared_ptr<Network::NWPathMonitor> monitor)
{
    std::lock_guard lock(m_mutex);
    m_monitor = std::move(monitor);
}

void NetworkConnection::startMonitoring()
{
    // The copy is taken under m_mutex so a concurrent setMonitor cannot race with it; the monitor
    // must be non-null here, since it is dereferenced below.
    auto pathMonitor = monitor();
    // shared_from_this needs the object to be owned by a shared_ptr already, which make()
    // guarantees.
    std::weak_ptr<NetworkConnection> weakSelf = shared_from_this();
    pathMonitor->setPathUpdateHandler([weakSelf](Network::NWPath path) {
        bool connected = path.status == Network::NWPath::Status::satisfied;
        if (auto self = weakSelf.lock())
            self->setIsConnected(connected);
        // Posted whether or not the connection object still exists, and on every update even if
        // the state did not change.
        Foundation::NotificationCenter::defaultCenter().post(NetworkConnectionNotification::onNetworkStatusChanged.rawValue(), std::any(connected));
    });
    pathMonitor->start(Foundation::DispatchQueue::global(Foundation::DispatchQoSClass::background));
}

std::optional<NetworkConnectionNotification> NetworkConnectionNotification::fromRawValue(std::string_view text)
{
    // Only an exact, case-sensitive match is accepted.
    if (text == onNetworkStatusChanged.rawValue())
        return onNetworkStatusChanged;
    return std::nullopt;
}

} // namespace Quillscope
