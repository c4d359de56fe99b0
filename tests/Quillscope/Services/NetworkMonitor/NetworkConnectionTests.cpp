// The network-path monitor: path updates from the system (stood in for with
// NWPathMonitor::hostDidChangePath), its flag and its notification.
#include "Foundation/NotificationCenter.h"
#include "Services/NetworkConnection.h"

#include "QuillTest.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_set>

using namespace Quillscope;
using Network::NWPath;
using Network::NWPathMonitor;

namespace {

// The "onNetworkStatusChanged" posts, as they arrive on whatever thread posts them.
class StatusPosts {
public:
    StatusPosts()
    {
        m_token = Foundation::NotificationCenter::defaultCenter().addObserver(
            "onNetworkStatusChanged", nullptr, nullptr, [this](const Foundation::Notification& notification) {
                std::lock_guard lock(m_mutex);
                m_values.push_back(std::any_cast<bool>(notification.object));
                m_onMainThread = m_onMainThread || Foundation::RunLoop::isMainThread();
                m_arrived.notify_all();
            });
    }
    ~StatusPosts() { Foundation::NotificationCenter::defaultCenter().removeObserver(m_token); }

    // Waits (real time: the monitor runs on a background queue) for `count` posts in all.
    std::vector<bool> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_values.size() >= count; });
        return m_values;
    }
    bool anyOnMainThread()
    {
        std::lock_guard lock(m_mutex);
        return m_onMainThread;
    }

private:
    Foundation::NotificationCenter::ObserverToken m_token;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<bool> m_values;
    bool m_onMainThread { false };
};

class NetworkConnectionTest : public QuillTesting::QuillTest { };

} // namespace

TEST_F(NetworkConnectionTest, EveryPathUpdateSetsTheFlagAndPostsItOffTheMainThread)
{
    StatusPosts posts;
    auto connection = NetworkConnection::make();
    EXPECT_FALSE(connection->isConnected()) << "not connected before monitoring starts, whatever the system says";

    connection->startMonitoring();
    auto first = posts.waitFor(1);
    ASSERT_EQ(first.size(), 1u) << "the current path is reported soon after the start";

    NWPathMonitor::hostDidChangePath({ NWPath::Status::satisfied });
    NWPathMonitor::hostDidChangePath({ NWPath::Status::satisfied });
    auto values = posts.waitFor(3);
    EXPECT_EQ(std::vector<bool>(values.begin() + 1, values.end()), (std::vector<bool> { true, true })) << "the same status posts again";
    EXPECT_TRUE(connection->isConnected());

    NWPathMonitor::hostDidChangePath({ NWPath::Status::requiresConnection });
    values = posts.waitFor(4);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FALSE(values.back()) << "a path that requires a connection is not connected";
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connection->monitor()->currentPath().status, NWPath::Status::requiresConnection);
    EXPECT_FALSE(posts.anyOnMainThread());
}

TEST_F(NetworkConnectionTest, UpdatesStillPostOnceTheConnectionIsGone)
{
    StatusPosts posts;
    auto connection = NetworkConnection::make();
    connection->startMonitoring();
    ASSERT_EQ(posts.waitFor(1).size(), 1u);
    std::weak_ptr<NetworkConnection> weakConnection = connection;
    connection.reset();
    EXPECT_TRUE(weakConnection.expired()) << "the handler holds the connection weakly";

    NWPathMonitor::hostDidChangePath({ NWPath::Status::unsatisfied });
    auto values = posts.waitFor(2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FALSE(values.back());
}

TEST_F(NetworkConnectionTest, TheSharedConnectionCanBeReplacedFromAnyThread)
{
    auto first = NetworkConnection::shared();
    EXPECT_EQ(NetworkConnection::shared(), first);
    auto replacement = NetworkConnection::make();
    std::thread writer([&] { NetworkConnection::setShared(replacement); });
    std::thread reader([&] { (void)NetworkConnection::shared()->isConnected(); });
    writer.join();
    reader.join();
    EXPECT_EQ(NetworkConnection::shared(), replacement);
}

TEST(NetworkConnectionNotificationTest, RawValueIsTheNotificationName)
{
    EXPECT_EQ(NetworkConnectionNotification::onNetworkStatusChanged.rawValue(), "onNetworkStatusChanged");
    EXPECT_EQ(NetworkConnectionNotification::fromRawValue("onNetworkStatusChanged"), NetworkConnectionNotification::onNetworkStatusChanged);
    EXPECT_FALSE(NetworkConnectionNotification::fromRawValue("onnetworkstatuschanged"));
    // Hashable by its text, so it can key a set or a table.
    EXPECT_EQ(std::hash<NetworkConnectionNotification>()(NetworkConnectionNotification::onNetworkStatusChanged),
              std::hash<std::string>()("onNetworkStatusChanged"));
    std::unordered_set<NetworkConnectionNotification> names { NetworkConnectionNotification::onNetworkStatusChanged,
                                                              *NetworkConnectionNotification::fromRawValue("onNetworkStatusChanged") };
    EXPECT_EQ(names.size(), 1u);
}
