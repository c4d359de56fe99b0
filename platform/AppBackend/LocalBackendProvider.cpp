/*
 * Serves sign-in and remote values from files on this machine, each on the global queue. Sign-in
 * reads the stored user or mints and saves a new one. Fetches read the user's remote-configuration
 * document and hand it to the shared parser.
 */
#include "AppBackend/LocalBackendProvider.h"

#include "AppBackend/BackendErrors.h"
#include "AppBackend/RemoteConfigDocument.h"

#include "Foundation/DamagedFile.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/FileData.h"
#include "Foundation/JSONSerialization.h"
#include "Foundation/Paths.h"
#include "Foundation/PendingWrites.h"

#include <cstdio>

namespace AppBackend {

using namespace Foundation;

std::shared_ptr<LocalBackendProvider> LocalBackendProvider::make()
{
    return std::shared_ptr<LocalBackendProvider>(new LocalBackendProvider());
}

std::filesystem::path LocalBackendProvider::userFile()
{
    return Paths::dataDirectory() / "AppBackend" / "local-user.json";
}

std::filesystem::path LocalBackendProvider::remoteConfigFile()
{
    return Paths::configDirectory() / "remote-config.json";
}

Result<AnonymousAccount> LocalBackendProvider::loadOrMintUser()
{
    // The lock makes concurrent sign-ins run one at a time, so a second first sign-in reads the
    // file the first one just wrote instead of minting another user.
    std::lock_guard lock(m_mutex);
    auto file = userFile();
    if (auto bytes = readFile(file)) {
        auto stored = JSONSerialization::jsonObject(bytes.value());
        if (stored) {
            auto* uid = stored.value().find("uid");
            if (uid && uid->asString() && !uid->asString()->empty())
                return AnonymousAccount { *uid->asString(), true };
        }
        // A new user is written in its place; keep the damaged file for its owner.
        if (auto kept = moveDamagedFileAside(file))
            std::fprintf(stderr, "AppBackend: %s is damaged; kept it as %s and signing in as a new local user.\n", file.c_str(), kept.value().c_str());
        else
            std::fprintf(stderr, "AppBackend: %s is damaged; signing in as a new local user.\n", file.c_str());
    }
    // A new uid is 28 letters and digits. If saving fails, the error goes to standard error and
    // the account is still returned, so the next launch mints another uid.
    AnonymousAccount account { makeRandomIdentifier(28), true };
    auto text = JSONSerialization::string(Value(Value::Dictionary { { "uid", account.uid } }), JSONWritingOptions::PrettyPrinted);
    if (auto saved = writeFileAtomically(file, text.value()); !saved)
        std::fprintf(stderr, "AppBackend: could not keep the local user: %s\n", saved.error().localizedDescription().c_str());
    return account;
}

void LocalBackendProvider::signInAnonymously(SignInCompletion completion)
{
    // A first sign-in writes the new user's file: the process waits for it before it ends.
    DispatchQueue::global().async([self = shared_from_this(), completion = std::move(completion), pending = PendingWrites::begin()] {
        completion(self->loadOrMintUser());
    });
}

void LocalBackendProvider::fetchRemoteConfig(Seconds, FetchCompletion completion)
{
    DispatchQueue::global().async([completion = std::move(completion)] {
        auto file = remoteConfigFile();
        std::error_code error;
        // A missing file, or one whose existence cannot be checked, is a successful fetch with no
        // values; the time-out argument is not used here.
        if (!std::filesystem::exists(file, error)) {
            completion(Value::Dictionary {});
            return;
        }
        auto bytes = readFile(file);
        // An existing file that cannot be read is a failed fetch, not an empty one.
        if (!bytes) {
            completion(remoteConfigError("The remote-configuration file " + file.string() + " could not be read: "
                                         + bytes.error().localizedDescription()));
            return;
        }
        auto& data = bytes.value();
        completion(parseRemoteConfigDocument(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), file.string()));
    });
}

} // namespace AppBackend
