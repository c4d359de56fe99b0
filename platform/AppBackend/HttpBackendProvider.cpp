/*
 * Talks to the backend server over URLSession: each call builds a request for a project endpoint,
 * sends it, and turns the answer into a result for the provider's completion. Sign-in posts the
 * installation ID in the body, and fetches send it as a header. The installation ID and the fetch
 * session are both cached under one mutex. Completions run wherever URLSession calls back.
 */
#include "AppBackend/HttpBackendProvider.h"

#include "AppBackend/BackendErrors.h"
#include "AppBackend/RemoteConfigDocument.h"

#include "Foundation/FileData.h"
#include "Foundation/JSONSerialization.h"
#include "Foundation/Paths.h"
#include "Foundation/URLSession.h"

namespace AppBackend {

using namespace Foundation;

namespace {

// Seconds a sign-in request may take; fetches use the time-out they are given instead.
constexpr TimeInterval signInTimeout = 30;

std::string bodyText(const std::optional<Data>& data)
{
    return data ? std::string(data->begin(), data->end()) : std::string();
}

} // namespace

std::shared_ptr<HttpBackendProvider> HttpBackendProvider::make(URL server, std::string projectID)
{
    return std::shared_ptr<HttpBackendProvider>(new HttpBackendProvider(std::move(server), std::move(projectID)));
}

HttpBackendProvider::HttpBackendProvider(URL server, std::string projectID)
    : m_server(std::move(server))
    , m_projectID(std::move(projectID))
{
}

URL HttpBackendProvider::endpoint(const std::string& name) const
{
    std::string base = m_server.absoluteString();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The project ID is checked to be a safe path segment when the options are read.
    return *URL::withString(base + "/v1/projects/" + m_projectID + "/" + name);
}

std::string HttpBackendProvider::installationID()
{
    std::lock_guard lock(m_mutex);
    // Cached after the first call, so the file is read at most once per provider.
    if (m_installationID)
        return *m_installationID;
    auto file = Paths::dataDirectory() / "AppBackend" / "installation-id";
    // A stored ID is used only when it is exactly 32 bytes; a missing, unreadable or other-length
    // file gets a new ID. A failed save is ignored, so that ID then lasts only for this provider.
    if (auto bytes = readFile(file); bytes && bytes.value().size() == 32) {
        m_installationID = std::string(bytes.value().begin(), bytes.value().end());
    } else {
        m_installationID = makeRandomIdentifier(32);
        (void)writeFileAtomically(file, *m_installationID);
    }
    return *m_installationID;
}

void HttpBackendProvider::signInAnonymously(SignInCompletion completion)
{
    URLRequest request(endpoint("anonymous-users"), URLRequestCachePolicy::ReloadIgnoringLocalCacheData, signInTimeout);
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    request.setValue("application/json", "Accept");
    auto body = JSONSerialization::data(Value(Value::Dictionary { { "installationId", installationID() } })).value();
    request.httpBody = std::move(body);
    auto source = request.url.absoluteString();
    URLSession::shared()
        ->dataTask(std::move(request), [completion = std::move(completion), source](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
            if (error) {
                completion(*error);
                return;
            }
            // Any status outside 200-299, e.g. 404 or 503, becomes an auth error naming the URL
            // and the status.
            if (response->statusCode < 200 || response->statusCode > 299) {
                completion(authError("The sign-in server at " + source + " answered with HTTP status " + std::to_string(response->statusCode) + "."));
                return;
            }
            auto document = JSONSerialization::jsonObject(*data);
            const Value* uid = document ? document.value().find("uid") : nullptr;
            // The uid must be a non-empty text of at most 128 characters; otherwise the error
            // quotes the first 200 bytes of the body.
            if (!uid || !uid->asString() || uid->asString()->empty() || uid->asString()->size() > 128) {
                completion(authError("The sign-in server at " + source + " did not answer with a user id: " + bodyText(data).substr(0, 200)));
                return;
            }
            const Value* anonymous = document.value().find("isAnonymous");
            // isAnonymous defaults to true when it is missing or not a Bool.
            completion(AnonymousAccount { *uid->asString(), anonymous && anonymous->isBool() ? *anonymous->asBool() : true });
        })
        ->resume();
}

std::shared_ptr<URLSession> HttpBackendProvider::fetchSession(Seconds timeout)
{
    std::lock_guard lock(m_mutex);
    // A new session is made only when none exists or the time-out changed; e.g. two fetches with
    // 60 s share one session, and a third with 30 s replaces it.
    if (!m_fetchSession || m_fetchSessionTimeout != timeout) {
        URLSessionConfiguration configuration;
        configuration.timeoutIntervalForRequest = timeout.count();
        configuration.timeoutIntervalForResource = timeout.count();
        m_fetchSession = URLSession::make(configuration);
        m_fetchSessionTimeout = timeout;
    }
    return m_fetchSession;
}

void HttpBackendProvider::fetchRemoteConfig(Seconds timeout, FetchCompletion completion)
{
    auto session = fetchSession(timeout);
    // The same time-out bounds the request and, through the session configuration, the whole
    // resource.
    URLRequest request(endpoint("remote-config"), URLRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout.count());
    request.setValue("application/json", "Accept");
    request.setValue(installationID(), "X-Installation-Id");
    auto source = request.url.absoluteString();
    session
        ->dataTask(std::move(request), [completion = std::move(completion), source](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
            if (error) {
                completion(*error);
                return;
            }
            if (response->statusCode < 200 || response->statusCode > 299) {
                completion(remoteConfigError("The remote-configuration server at " + source + " answered with HTTP status "
                                             + std::to_string(response->statusCode) + "."));
                return;
            }
            // A 2xx body goes through the shared document parser, so size, JSON and per-value
            // rules match the local provider.
            completion(parseRemoteConfigDocument(bodyText(data), source));
        })
        ->resume();
}

} // namespace AppBackend
