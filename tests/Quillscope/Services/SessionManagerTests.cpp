#include "Services/SessionManager.h"

#include "AppBackend/App.h"
#include "AppBackend/BackendErrors.h"
#include "AppBackend/User.h"

#include "Foundation/NotificationCenter.h"

#include "QuillTest.h"
#include "ScriptedBackendProvider.h"

using namespace Quillscope;
using QuillTesting::ScriptedBackendProvider;

namespace {

class SessionManagerTest : public QuillTesting::QuillTest {
protected:
    SessionManagerTest()
    {
        m_provider = ScriptedBackendProvider::make();
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt }, m_provider);
        m_token = Foundation::NotificationCenter::defaultCenter().addObserver(
            SessionManager::userUpdatedNotification, nullptr, nullptr, [this](const Foundation::Notification& notification) {
                m_objects.push_back(notification.object.has_value()
                        ? std::optional(std::any_cast<std::shared_ptr<AppBackend::User>>(notification.object))
                        : std::nullopt);
                EXPECT_TRUE(notification.userInfo.empty());
            });
    }
    ~SessionManagerTest() override { Foundation::NotificationCenter::defaultCenter().removeObserver(m_token); }

    std::shared_ptr<ScriptedBackendProvider> m_provider;
    Foundation::NotificationCenter::ObserverToken m_token;
    std::vector<std::optional<std::shared_ptr<AppBackend::User>>> m_objects;
};

} // namespace

TEST_F(SessionManagerTest, ASignInStoresTheUserPostsOnceAndLogsOneLine)
{
    m_provider->answerSignIns(AppBackend::AnonymousAccount { "A1b2C3", true }, 0.3);
    SessionManager::shared()->signInAnonymously();
    EXPECT_EQ(SessionManager::shared()->user(), nullptr);
    advance(0.3);
    auto user = SessionManager::shared()->user();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid(), "A1b2C3");
    ASSERT_EQ(m_objects.size(), 1u);
    EXPECT_EQ(m_objects[0], user);
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "Logged in: A1b2C3 - Anonymous" });
}

TEST_F(SessionManagerTest, ARegisteredUserSaysSo)
{
    m_provider->answerSignIns(AppBackend::AnonymousAccount { "reg-7", false });
    SessionManager::shared()->signInAnonymously();
    advance(0.1);
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "Logged in: reg-7 - Registered" });
}

TEST_F(SessionManagerTest, AFailedSignInChangesNothing)
{
    m_provider->answerSignIns(AppBackend::authError("offline"));
    SessionManager::shared()->signInAnonymously();
    advance(5);
    EXPECT_EQ(SessionManager::shared()->user(), nullptr);
    EXPECT_TRUE(m_objects.empty());
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(SessionManagerTest, EveryAssignmentPostsEvenTheSameUserOrNil)
{
    auto user = AppBackend::User::make("u", true);
    SessionManager::shared()->setUser(user);
    SessionManager::shared()->setUser(user);
    SessionManager::shared()->setUser(nullptr);
    ASSERT_EQ(m_objects.size(), 3u);
    EXPECT_EQ(m_objects[0], user);
    EXPECT_EQ(m_objects[1], user);
    EXPECT_EQ(m_objects[2], std::nullopt);
}
