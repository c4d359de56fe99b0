/*
 * Holds the signed-in backend user on a never-destroyed shared instance and announces each change;
 * anonymous sign-in feeds its result back through setUser.
 */
#include "Services/SessionManager.h"

#include "AppBackend/Auth.h"

#include "Foundation/Console.h"
#include "Foundation/NotificationCenter.h"

namespace Quillscope {

std::shared_ptr<SessionManager> SessionManager::shared()
{
    // The heap shared_ptr is never deleted, so shared_from_this in signInAnonymously always has an
    // owner.
    static auto* manager = new std::shared_ptr<SessionManager>(new SessionManager());
    return *manager;
}

void SessionManager::setUser(std::shared_ptr<AppBackend::User> user)
{
    m_user = std::move(user);
    // Setting a user posts it as the notification's object; clearing posts with no object.
    if (m_user)
        Foundation::NotificationCenter::defaultCenter().postWithObject(userUpdatedNotification, m_user);
    else
        Foundation::NotificationCenter::defaultCenter().post(userUpdatedNotification);
}

void SessionManager::signInAnonymously()
{
    AppBackend::Auth::auth()->signInAnonymously([weakSelf = std::weak_ptr<SessionManager>(shared_from_this())](
                                                    std::optional<AppBackend::AuthDataResult> result, std::optional<Foundation::Error>) {
        // On failure the error is ignored: the user is unchanged and nothing is posted.
        if (!result)
            return;
        auto user = result->user;
        // Captured weakly; the login line below is printed even when the manager is gone.
        if (auto self = weakSelf.lock())
            self->setUser(user);
        Foundation::print("Logged in: " + user->uid() + " - " + (user->isAnonymous() ? "Anonymous" : "Registered"));
    });
}

} // namespace Quillscope
