// URLSession: HTTP and HTTPS loads on libcurl, with the platform's shape.
//
// A session makes data tasks; a task starts on resume() and calls its
// completion exactly once, on the session's delegate queue (a serial
// background queue of the session's own unless one is given; never the
// calling thread), with data and response on success (any HTTP status counts
// as success) or with an NSURLErrorDomain error: -1001 timed out, -1003
// cannot find host, -1004 cannot connect, -1005 connection lost, -1002
// unsupported URL (anything but http/https), -1007 too many redirects, -999
// cancelled, -1021 a request body stream that could not be read to its
// announced length, ... Errors carry a readable localizedDescription and the failing
// URL in NSErrorFailingURLStringKey.
//
// One process-wide worker thread drives every transfer through curl's multi
// interface. Redirects are followed (up to 16, http/https only). The request's
// time-out is an inactivity limit (no connection progress or no bytes for that
// long); the configuration's resource time-out limits the whole load. A
// time-out beyond about thirty years (infinity too) never expires. Time here
// is real time: the virtual clock of tests does not apply to the network.
//
// A GET or HEAD request that carries a body (httpBody or httpBodyStream, as a
// form left without its method does) fails at once with
// URLErrorDataLengthExceedsMaximum, as the platform's does, and a message that
// says why; nothing is sent. The session writes Content-Length itself from the
// body it sends: a caller's field of that name is never sent, so no request
// announces bytes that do not follow.
//
// It keeps no cookies and no response cache. Thread-safe.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/URLRequest.h"
#include "Foundation/URLResponse.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace Foundation {

inline constexpr const char* URLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* URLErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

// The platform's NSURLError codes.
enum URLErrorCode : long {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorHTTPTooManyRedirects = -1007,
    URLErrorResourceUnavailable = -1008,
    URLErrorNotConnectedToInternet = -1009,
    URLErrorBadServerResponse = -1011,
    URLErrorZeroByteResource = -1014,
    URLErrorRequestBodyStreamExhausted = -1021,
    URLErrorCannotDecodeContentData = -1016,
    URLErrorDataLengthExceedsMaximum = -1103,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorServerCertificateUntrusted = -1202,
};

struct URLSessionConfiguration {
    static URLSessionConfiguration defaultConfiguration() { return {}; }
    static URLSessionConfiguration ephemeral() { return {}; }

    TimeInterval timeoutIntervalForRequest = 60;
    TimeInterval timeoutIntervalForResource = 7 * 24 * 3600;
    URLRequestCachePolicy requestCachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    HTTPHeaderFields httpAdditionalHeaders;
    int httpMaximumConnectionsPerHost = 6;
    // A response body longer than this fails the load with
    // URLErrorDataLengthExceedsMaximum (for loads of untrusted size).
    std::optional<std::size_t> maximumResponseBytes;
};

enum class URLSessionTaskState { Running, Suspended, Canceling, Completed };

class URLSession;

class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    using CompletionHandler = std::function<void(std::optional<Data>, std::optional<HTTPURLResponse>, std::optional<Error>)>;

    void resume();
    // The completion runs with URLErrorCancelled unless the load has already
    // finished. Harmless to call more than once.
    void cancel();

    // The data delegate's didReceiveData, for a body too large to hold: when
    // set before resume(), each piece of the final answer's body goes to
    // `receiver` as it arrives, in order, on the session's transfer thread
    // (keep it short: it holds up every transfer), and the completion gets
    // empty data. A receiver that answers false stops the load, which then
    // fails with URLErrorCancelled.
    using DataReceiver = std::function<bool(std::string_view bytes)>;
    void setDidReceiveData(DataReceiver);
    // The data delegate's didReceiveResponse: when set before resume(),
    // `receiver` gets the final answer's response (status, header fields)
    // once, on the session's transfer thread, before the first piece of its
    // body goes to the data receiver; an answer without a body gets no call.
    using ResponseReceiver = std::function<void(const HTTPURLResponse&)>;
    void setDidReceiveResponse(ResponseReceiver);

    URLSessionTaskState state() const;
    std::uint64_t taskIdentifier() const { return m_identifier; }
    const URLRequest& originalRequest() const { return m_request; }
    std::optional<HTTPURLResponse> response() const;

    ~URLSessionDataTask();

private:
    friend class URLSession;
    friend class URLSessionEngine;
    URLSessionDataTask(std::shared_ptr<URLSession>, URLRequest, CompletionHandler);
    // Called once, from the engine or from cancel(); hands the result to the
    // delegate queue.
    void finish(std::optional<Data>, std::optional<HTTPURLResponse>, std::optional<Error>);

    std::shared_ptr<URLSession> m_session;
    URLRequest m_request;
    std::uint64_t m_identifier;
    mutable std::mutex m_mutex;
    CompletionHandler m_completion;
    DataReceiver m_dataReceiver;
    ResponseReceiver m_responseReceiver;
    URLSessionTaskState m_state { URLSessionTaskState::Suspended };
    std::optional<HTTPURLResponse> m_response;
    bool m_finished { false };
};

class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    static std::shared_ptr<URLSession> shared();
    // `delegateQueue` must outlive the session (the main and global queues
    // do); without one the session makes a serial queue of its own.
    static std::shared_ptr<URLSession> make(URLSessionConfiguration = {}, DispatchQueue* delegateQueue = nullptr);

    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest, URLSessionDataTask::CompletionHandler);
    std::shared_ptr<URLSessionDataTask> dataTask(const URL&, URLSessionDataTask::CompletionHandler);

    // Cancels every task still running; tasks made afterwards fail at once
    // with URLErrorCancelled.
    void invalidateAndCancel();
    void finishTasksAndInvalidate();

    const URLSessionConfiguration& configuration() const { return m_configuration; }
    DispatchQueue& delegateQueue() const { return *m_delegateQueue; }

    // The NSURLErrorDomain error the session reports for a code.
    static Error makeError(long code, const std::optional<URL>& failingURL, std::string description = {});

private:
    friend class URLSessionDataTask;
    URLSession(URLSessionConfiguration, DispatchQueue*);

    URLSessionConfiguration m_configuration;
    std::shared_ptr<DispatchQueue> m_ownQueue;
    DispatchQueue* m_delegateQueue;
    std::mutex m_mutex;
    std::vector<std::weak_ptr<URLSessionDataTask>> m_tasks;
    bool m_invalidated { false };
};

} // namespace Foundation
