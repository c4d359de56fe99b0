// SessionManager: the signed-in user of this process.
//
// signInAnonymously() starts an anonymous sign-in and returns at once; on
// success the user is stored and "Logged in: <uid> - Anonymous" (or
// "Registered") is printed. Every assignment to the user, also to nil or to
// the same user, posts "userUpdated" on the default notification centre with
// the user as object (no object for nil). A failed sign-in does nothing.
//
// Main thread. One instance per process.
#pragma once

#include <memory>

namespace AppBackend {
class User;
}

namespace Quillscope {

class SessionManager : public std::enable_shared_from_this<SessionManager> {
public:
    static constexpr const char* userUpdatedNotification = "userUpdated";

    static std::shared_ptr<SessionManager> shared();

    const std::shared_ptr<AppBackend::User>& user() const { return m_user; }
    void setUser(std::shared_ptr<AppBackend::User>);

    void signInAnonymously();

private:
    SessionManager() = default;

    std::shared_ptr<AppBackend::User> m_user;
};

} // namespace Quillscope
