// HttpBackendProvider: the backend on a server, over HTTP(S) through
// URLSession. The protocol (see README.md, "Running a backend server"):
//
//   POST <server>/v1/projects/<project>/anonymous-users
//        {"installationId": "<id kept in the data directory>"}
//     -> 200 {"uid": "<user id>", "isAnonymous": true}
//   GET  <server>/v1/projects/<project>/remote-config
//     -> 200 {"onboarding_enabled": false, "mainTabIndex": 1, ...}
//
// Anything but a 2xx answer with a well-formed body is a failure with an
// error that says what came back. Transport failures pass through as
// NSURLErrorDomain errors. A fetch gives up after the time-out it is given,
// counted over the whole exchange. Completions run on URLSession's queue.
#pragma once

#include "AppBackend/BackendProvider.h"

#include "Foundation/URL.h"
#include "Foundation/URLSession.h"

#include <memory>
#include <mutex>
#include <optional>

namespace AppBackend {

class HttpBackendProvider final : public BackendProvider, public std::enable_shared_from_this<HttpBackendProvider> {
public:
    static std::shared_ptr<HttpBackendProvider> make(Foundation::URL server, std::string projectID);

    void signInAnonymously(SignInCompletion) override;
    void fetchRemoteConfig(Foundation::Seconds timeout, FetchCompletion) override;

    Foundation::URL endpoint(const std::string& name) const;

private:
    HttpBackendProvider(Foundation::URL server, std::string projectID);
    std::string installationID();
    // One session per fetch time-out, kept for later fetches.
    std::shared_ptr<Foundation::URLSession> fetchSession(Foundation::Seconds timeout);

    Foundation::URL m_server;
    std::string m_projectID;
    std::mutex m_mutex;
    std::optional<std::string> m_installationID;
    std::shared_ptr<Foundation::URLSession> m_fetchSession;
    Foundation::Seconds m_fetchSessionTimeout { 0 };
};

} // namespace AppBackend
