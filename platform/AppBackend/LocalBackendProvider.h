// LocalBackendProvider: the backend when no server is configured.
//
// Anonymous sign-in mints one user the first time and keeps it in
// <data directory>/AppBackend/local-user.json, so every launch signs in as
// the same user. Remote values come from an optional JSON document the user
// writes, <config directory>/remote-config.json (e.g.
// ~/.config/quillscope/remote-config.json): no file means no remote values; a
// malformed file is a failed fetch with an error that says what is wrong.
//
// Files are read on a background queue; completions run there.
#pragma once

#include "AppBackend/BackendProvider.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace AppBackend {

class LocalBackendProvider final : public BackendProvider, public std::enable_shared_from_this<LocalBackendProvider> {
public:
    static std::shared_ptr<LocalBackendProvider> make();

    void signInAnonymously(SignInCompletion) override;
    void fetchRemoteConfig(Foundation::Seconds timeout, FetchCompletion) override;

    static std::filesystem::path userFile();
    static std::filesystem::path remoteConfigFile();

private:
    LocalBackendProvider() = default;
    Foundation::Result<AnonymousAccount> loadOrMintUser();

    std::mutex m_mutex;
};

} // namespace AppBackend
