/*
 * Runs HTTP loads on one process-wide background thread that drives curl's multi interface. A
 * URLSession makes URLSessionDataTask objects; resume() checks the request and queues the task on
 * the engine, which builds a curl easy handle per transfer, collects headers and body through curl
 * callbacks, enforces idle and whole-load deadlines itself, and hands the result back through the
 * task's finish(). finish() runs at most once per task and posts the completion handler onto the
 * session's delegate queue. Callers and the engine thread share only the start and cancel queues,
 * under the engine mutex; each Transfer is touched only on the engine thread.
 */
#include "Foundation/URLSession.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <thread>

namespace Foundation {

namespace {

using Clock = std::chrono::steady_clock;

// Source of each task's identifier; atomic because tasks may be created on any thread.
std::atomic<std::uint64_t> nextTaskIdentifier { 1 };

// Default description for an error code, used by makeError when the caller gives none; any
// unlisted code gets the generic text.
std::string describe(long code)
{
    switch (code) {
    case URLErrorCancelled: return "cancelled";
    case URLErrorBadURL: return "bad URL";
    case URLErrorTimedOut: return "The request timed out.";
    case URLErrorUnsupportedURL: return "unsupported URL";
    case URLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case URLErrorCannotConnectToHost: return "Could not connect to the server.";
    case URLErrorNetworkConnectionLost: return "The network connection was lost.";
    case URLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case URLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case URLErrorBadServerResponse: return "The server returned an invalid response.";
    case URLErrorCannotDecodeContentData: return "The content could not be decoded.";
    case URLErrorRequestBodyStreamExhausted: return "request body stream exhausted";
    case URLErrorDataLengthExceedsMaximum: return "The resource exceeds the maximum size allowed.";
    case URLErrorSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case URLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    default: return "An unknown error occurred.";
    }
}

// Maps a curl result to a URL error code, with unlisted results becoming URLErrorUnknown; run()
// picks another code first when the size limit, a data receiver or a body stream stopped the
// transfer.
long codeFor(CURLcode result)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT: return URLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return URLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return URLErrorCannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return URLErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS: return URLErrorHTTPTooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED: return URLErrorDataLengthExceedsMaximum;
    case CURLE_UNSUPPORTED_PROTOCOL: return URLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT: return URLErrorBadURL;
    case CURLE_WEIRD_SERVER_REPLY: return URLErrorBadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return URLErrorCannotDecodeContentData;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return URLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED: return URLErrorSecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK: return URLErrorCancelled;
    default: return URLErrorUnknown;
    }
}

// A time-out in the clock's units; one beyond any real wait (infinity too) never expires.
Clock::duration clockDuration(TimeInterval seconds)
{
    // Values not below the limit, NaN and infinity included, map to the largest duration; anything
    // else is at least one millisecond, so 0 or a negative time-out gives 1 ms.
    constexpr TimeInterval longestTimeout = 1e9; // about thirty years
    if (!(seconds < longestTimeout))
        return Clock::duration::max();
    return std::chrono::duration_cast<Clock::duration>(Seconds(std::max(0.001, seconds)));
}

// `from` plus `wait`, or the end of time when that lies beyond it.
Clock::time_point after(Clock::time_point from, Clock::duration wait)
{
    // Compares against the room left before time_point::max() instead of adding first, so a huge
    // wait saturates rather than overflowing: after(now, Clock::duration::max()) is
    // time_point::max().
    return wait >= Clock::time_point::max() - from ? Clock::time_point::max() : from + wait;
}

bool sendsNoBody(const std::string& method)
{
    // An empty method counts as GET, matching how add() sends it.
    return method == "GET" || method == "HEAD" || method.empty();
}

// Also strips CR and LF, which curl leaves at the end of each header line; all-blank text gives an
// empty string.
std::string trimmed(std::string_view text)
{
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

} // namespace

// The process's one curl worker: a thread running curl's multi interface.
class URLSessionEngine {
public:
    // Created on first use; its constructor starts the worker thread.
    static URLSessionEngine& shared()
    {
        // Never destroyed: transfers may still be running while the process exits.
        static auto* engine = new URLSessionEngine();
        return *engine;
    }

    // Queues the task under the mutex and wakes curl_multi_poll so the worker picks it up on its
    // next pass instead of after the poll times out; the shared_ptr keeps the task alive until
    // finish.
    void start(std::shared_ptr<URLSessionDataTask> task, TimeInterval idleTimeout, TimeInterval resourceTimeout)
    {
        {
            std::lock_guard lock(m_mutex);
            m_starting.push_back({ std::move(task), idleTimeout, resourceTimeout });
        }
        curl_multi_wakeup(m_multi);
    }

    // Only requests cancellation; the worker ends the transfer on its next pass, so the completion
    // runs later.
    void cancel(const std::shared_ptr<URLSessionDataTask>& task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelling.push_back(task);
        }
        curl_multi_wakeup(m_multi);
    }

private:
    // A queued start: the task and its two time-outs in seconds, converted to clock durations by
    // add().
    struct Start {
        std::shared_ptr<URLSessionDataTask> task;
        TimeInterval idleTimeout;
        TimeInterval resourceTimeout;
    };

    // Everything for one load, owned by m_transfers on the worker thread; curl callbacks get its
    // address, so it must not move while its easy handle is in the multi handle, which holding it
    // by unique_ptr ensures.
    struct Transfer {
        std::shared_ptr<URLSessionDataTask> task;
        CURL* easy { nullptr };
        curl_slist* headers { nullptr };
        Data body;
        // Holds a copy of httpBody because curl reads POSTFIELDS from this memory for the whole
        // transfer rather than copying it.
        Data requestBody;
        std::unique_ptr<HTTPBodyStream::Reader> bodyReader; // set: the request body is read as it is sent
        std::optional<Error> bodyFailure;
        HTTPHeaderFields responseHeaders;
        // Last time a header, body byte, upload read or progress change was seen; the idle
        // deadline counts from here.
        Clock::time_point lastActivity;
        Clock::time_point resourceDeadline;
        Clock::duration idleTimeout;
        // Byte counts from the last progress callback, compared to tell real progress from curl's
        // periodic calls.
        curl_off_t lastDown { 0 };
        curl_off_t lastUp { 0 };
        std::optional<std::size_t> maximumBytes;
        bool exceededMaximum { false };
        URLSessionDataTask::DataReceiver receiver; // set: the body streams out instead of piling up
        URLSessionDataTask::ResponseReceiver responseReceiver;
        bool responseAnnounced { false };
        std::size_t receivedBytes { 0 };
        bool receiverStopped { false };
        // curl writes its text for a failed transfer here; run() attaches it to the error.
        char errorBuffer[CURL_ERROR_SIZE] {};
    };

    URLSessionEngine()
    {
        // curl_global_init must come before any other curl call; the thread is detached because
        // the engine is never destroyed and so never joins it.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        m_thread = std::thread([this] { run(); });
        m_thread.detach();
    }

    // Returning anything but length makes curl abort with a write error; the flags set before each
    // early return let run() report the size limit or a stopped receiver instead. With a 1000-byte
    // maximum, 600 bytes received and then a 500-byte chunk: 1100 > 1000, so the transfer stops
    // and nothing of that chunk is kept.
    static size_t onBody(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        std::size_t length = size * count;
        if (transfer->maximumBytes && transfer->receivedBytes + length > *transfer->maximumBytes) {
            transfer->exceededMaximum = true;
            return 0; // curl stops the transfer
        }
        transfer->receivedBytes += length;
        transfer->lastActivity = Clock::now();
        // The response is announced with the first body bytes, when status and headers are
        // complete; responseReceiver is called only here, so a response with no body bytes never
        // reaches it.
        if (!transfer->responseAnnounced) {
            transfer->responseAnnounced = true;
            if (transfer->responseReceiver)
                transfer->responseReceiver(responseOf(*transfer));
        }
        if (transfer->receiver) {
            if (!transfer->receiver(std::string_view(data, length))) {
                transfer->receiverStopped = true;
                return 0;
            }
            return length;
        }
        transfer->body.insert(transfer->body.end(), data, data + length);
        return length;
    }

    // The response as it stands (status, address after redirects, header fields).
    static HTTPURLResponse responseOf(const Transfer& transfer)
    {
        // Status stays 0 when curl has no response code yet; the request's URL is used when curl
        // has no effective URL or URL::withString rejects it.
        long status = 0;
        char* effective = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto finalURL = effective ? URL::withString(effective) : std::nullopt;
        return HTTPURLResponse { finalURL.value_or(transfer.task->m_request.url), int(status), transfer.responseHeaders };
    }

    // Read callback for a streamed body: a read error is kept in bodyFailure and the transfer is
    // aborted, and run() reports it as URLErrorRequestBodyStreamExhausted with the stream's
    // description.
    static size_t onRequestBody(char* buffer, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        auto read = transfer->bodyReader->read(buffer, size * count);
        if (!read) {
            transfer->bodyFailure = read.error();
            return CURL_READFUNC_ABORT;
        }
        transfer->lastActivity = Clock::now();
        return read.value();
    }

    // curl goes back to the start of the body to send it again after a
    // redirect that keeps the method (307, 308); nothing else seeks.
    static int onSeekRequestBody(void* context, curl_off_t offset, int origin)
    {
        auto* transfer = static_cast<Transfer*>(context);
        // Only a rewind to offset 0 from the start is supported; any other seek is refused.
        if (offset != 0 || origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        transfer->bodyReader->rewind();
        return CURL_SEEKFUNC_OK;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        std::string_view line(data, size * count);
        transfer->lastActivity = Clock::now();
        // curl passes each response's status line, so this drops the headers, body and byte count
        // of a redirect or interim response; only the final response's fields survive.
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect or an interim 1xx): its headers only.
            transfer->responseHeaders = {};
            transfer->body.clear();
            transfer->receivedBytes = 0;
            transfer->responseAnnounced = false;
            return size * count;
        }
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            auto name = trimmed(line.substr(0, colon));
            // Repeated names join with ", " through HTTPHeaderFields::add; the blank line that
            // ends the headers has no colon and is skipped.
            if (!name.empty())
                transfer->responseHeaders.add(name, trimmed(line.substr(colon + 1)));
            // Reserves only when the body piles up here; with a receiver, bytes are handed on and
            // never stored.
            if (!transfer->receiver && strcasecmp(name.c_str(), "Content-Length") == 0)
                reserveBody(*transfer, trimmed(line.substr(colon + 1)));
        }
        return size * count;
    }

    // The body is held in one buffer of the announced length, so a large
    // answer is never copied while it grows (a copy would briefly hold it
    // twice). A length beyond any sane answer is only a hint, not a promise.
    static void reserveBody(Transfer& transfer, const std::string& value)
    {
        // Reservations are capped at 1 << 30 bytes and at the configured maximum: "5000000000"
        // with no maximum reserves 1073741824 bytes; "2000" with a 1000-byte maximum reserves
        // 1000.
        constexpr std::size_t largestReservation = std::size_t(1) << 30;
        char* end = nullptr;
        errno = 0;
        unsigned long long length = std::strtoull(value.c_str(), &end, 10);
        // The order matters: an empty value leaves end at the start and returns before
        // value.front() is read; strtoull accepts a leading '-' and wraps it to a huge number, so
        // that is refused, as are overflow and trailing characters.
        if (errno || end == value.c_str() || *end || value.front() == '-')
            return;
        std::size_t limit = std::min(transfer.maximumBytes.value_or(largestReservation), largestReservation);
        transfer.body.reserve(std::size_t(std::min<unsigned long long>(length, limit)));
    }

    // curl calls this periodically even when nothing moves, so activity is refreshed only when a
    // byte count changed; returning 0 lets the transfer go on.
    static int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
    {
        auto* transfer = static_cast<Transfer*>(context);
        if (downloaded != transfer->lastDown || uploaded != transfer->lastUp) {
            transfer->lastDown = downloaded;
            transfer->lastUp = uploaded;
            transfer->lastActivity = Clock::now();
        }
        return 0;
    }

    // Builds the easy handle for a queued task and adds it to the multi handle on the worker
    // thread; the receivers are copied from the task once, here.
    void add(Start start)
    {
        auto transfer = std::make_unique<Transfer>();
        transfer->task = std::move(start.task);
        transfer->receiver = transfer->task->m_dataReceiver;
        transfer->responseReceiver = transfer->task->m_responseReceiver;
        auto& request = transfer->task->m_request;
        auto& configuration = transfer->task->m_session->configuration();
        CURL* easy = curl_easy_init();
        transfer->easy = easy;
        transfer->lastActivity = Clock::now();
        transfer->idleTimeout = clockDuration(start.idleTimeout);
        // Both time-outs start now: the idle one moves with lastActivity, while the resource
        // deadline stays fixed for the whole load.
        transfer->resourceDeadline = after(Clock::now(), clockDuration(start.resourceTimeout));

        curl_easy_setopt(easy, CURLOPT_URL, request.url.absoluteString().c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        // Keeps curl from using signals for its own time-outs, which a multi-threaded process
        // needs.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Only http and https are allowed, for the first request and for every redirect target,
        // with at most 16 redirects.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
        if (configuration.maximumResponseBytes) {
            transfer->maximumBytes = configuration.maximumResponseBytes;
            // Lets curl refuse a response whose announced length is already too large; onBody
            // still counts bytes for bodies sent without a length.
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(*configuration.maximumResponseBytes));
        }
        // Loopback hosts bypass any configured proxy.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);

        // Configuration headers go in first and the request's after them, so a request header
        // replaces a configuration header of the same name whatever its case.
        HTTPHeaderFields headers = configuration.httpAdditionalHeaders;
        for (auto& [name, value] : request.allHTTPHeaderFields.all())
            headers.set(name, value);
        if (!headers.value("Accept-Encoding"))
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (!headers.value("User-Agent"))
            headers.set("User-Agent", "Quillscope/1.0 (Linux)");
        headers.set("Expect", ""); // no "100-continue" round trip before bodies
        headers.set("Content-Length", std::nullopt); // curl writes the length of what it sends
        for (auto& [name, value] : headers.all()) {
            // A line "Name:" with nothing after it removes curl's own header of that name, so an
            // empty value (as for Expect) suppresses a default instead of sending an empty header.
            std::string line = value.empty() ? name + ":" : name + ": " + value;
            if (line.find_first_of("\r\n") != std::string::npos)
                continue; // a header cannot smuggle another line into the request
            transfer->headers = curl_slist_append(transfer->headers, line.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

        const std::string& method = request.httpMethod;
        // HEAD sends no body and curl reads no response body; GET and an empty method send a plain
        // GET; every other method may carry a body.
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET" || method.empty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            // httpBody wins when both are set; the stream's length is announced up front and curl
            // pulls the bytes through onRequestBody.
            if (!request.httpBody && request.httpBodyStream) {
                transfer->bodyReader = std::make_unique<HTTPBodyStream::Reader>(request.httpBodyStream);
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.httpBodyStream->length()));
                curl_easy_setopt(easy, CURLOPT_READFUNCTION, &onRequestBody);
                curl_easy_setopt(easy, CURLOPT_READDATA, transfer.get());
                curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &onSeekRequestBody);
                curl_easy_setopt(easy, CURLOPT_SEEKDATA, transfer.get());
            } else if (request.httpBody || method == "POST") {
                transfer->requestBody = request.httpBody.value_or(Data {});
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer->requestBody.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.empty() ? "" : reinterpret_cast<const char*>(transfer->requestBody.data()));
            }
            // POST stays curl's own verb; any other method name is sent as written, so a PUT with
            // neither body nor stream goes out with no body.
            if (method != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        curl_multi_add_handle(m_multi, easy);
        // Keyed by easy handle, which is how run() matches curl's completion messages to
        // transfers.
        m_transfers.emplace(easy, std::move(transfer));
    }

    // Ends one transfer once: erasing from m_transfers first makes a later call for the same
    // handle do nothing, the handle leaves the multi handle before curl_easy_cleanup, and the
    // header list is freed only after the handle that points to it.
    void finish(CURL* easy, std::optional<Error> error)
    {
        auto it = m_transfers.find(easy);
        if (it == m_transfers.end())
            return;
        auto transfer = std::move(it->second);
        m_transfers.erase(it);
        curl_multi_remove_handle(m_multi, easy);

        auto& task = transfer->task;
        if (error) {
            // A failed load reports neither data nor response, only the error.
            task->finish(std::nullopt, std::nullopt, std::move(error));
        } else {
            auto response = responseOf(*transfer);
            task->finish(std::move(transfer->body), std::move(response), std::nullopt);
        }
        curl_easy_cleanup(easy);
        curl_slist_free_all(transfer->headers);
    }

    // Each pass takes queued starts and cancels under the lock, runs curl, hands out finished
    // transfers, expires time-outs, then sleeps in curl_multi_poll until curl needs attention, a
    // deadline comes, a wakeup arrives or a second passes.
    void run()
    {
        for (;;) {
            std::vector<Start> starting;
            std::vector<std::shared_ptr<URLSessionDataTask>> cancelling;
            {
                std::lock_guard lock(m_mutex);
                starting.swap(m_starting);
                cancelling.swap(m_cancelling);
            }
            // Starts are added before cancels are handled, so a task started and cancelled between
            // two passes is found and ends as cancelled without loading.
            for (auto& start : starting)
                add(std::move(start));
            for (auto& task : cancelling) {
                for (auto& [easy, transfer] : m_transfers) {
                    // A task whose transfer already finished is no longer in m_transfers, so its
                    // cancel does nothing here.
                    if (transfer->task == task) {
                        finish(easy, URLSession::makeError(URLErrorCancelled, task->m_request.url));
                        break;
                    }
                }
            }

            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = message->easy_handle;
                CURLcode result = message->data.result;
                auto it = m_transfers.find(easy);
                if (it == m_transfers.end())
                    continue;
                if (result == CURLE_OK) {
                    finish(easy, std::nullopt);
                } else {
                    // Error code priority: a failing request body stream first, then the size
                    // limit, then a receiver that stopped, then curl's own result.
                    std::string detail = it->second->errorBuffer;
                    long code = it->second->exceededMaximum ? URLErrorDataLengthExceedsMaximum
                                                        : it->second->receiverStopped ? URLErrorCancelled
                                                                                      : codeFor(result);
                    auto error = it->second->bodyFailure
                        ? URLSession::makeError(URLErrorRequestBodyStreamExhausted, it->second->task->m_request.url, it->second->bodyFailure->localizedDescription())
                        : URLSession::makeError(code, it->second->task->m_request.url);
                    // curl's error text, when it wrote any, is kept beside the description.
                    if (!detail.empty())
                        error.userInfo["NSUnderlyingErrorDescription"] = detail;
                    finish(easy, std::move(error));
                }
            }

            // Time-outs: no progress for the idle limit, or the whole load too long.
            auto now = Clock::now();
            // The sleep is at most one second, so time-outs are checked at least that often even
            // while curl is idle.
            auto nextDeadline = now + std::chrono::seconds(1);
            std::vector<CURL*> expired;
            for (auto& [easy, transfer] : m_transfers) {
                // The earlier of the idle and resource deadlines: with a 30 s idle limit, last
                // activity at t=100 s and a resource deadline at t=120 s, the transfer expires at
                // t=120 s.
                auto deadline = std::min(after(transfer->lastActivity, transfer->idleTimeout), transfer->resourceDeadline);
                if (deadline <= now)
                    expired.push_back(easy);
                else
                    nextDeadline = std::min(nextDeadline, deadline);
            }
            // Expired transfers are gathered first because finish() erases from m_transfers, which
            // would break the loop above.
            for (CURL* easy : expired)
                finish(easy, URLSession::makeError(URLErrorTimedOut, m_transfers.at(easy)->task->m_request.url));

            long curlTimeout = -1;
            curl_multi_timeout(m_multi, &curlTimeout);
            // Milliseconds to the nearest deadline plus one, so the poll does not wake just before
            // it; curl's own time-out wins when sooner, and after an expiry or a passed deadline
            // the wait is zero.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - Clock::now()).count() + 1;
            if (curlTimeout >= 0)
                wait = std::min<long long>(wait, curlTimeout);
            if (!expired.empty() || wait < 0)
                wait = 0;
            // Capped at 1000 ms, which also keeps the int conversion in range.
            curl_multi_poll(m_multi, nullptr, 0, int(std::min<long long>(wait, 1000)), nullptr);
        }
    }

    CURLM* m_multi { nullptr };
    std::thread m_thread;
    std::mutex m_mutex;
    // Filled by start() and cancel() on any thread and drained by run() on the worker, always
    // under m_mutex.
    std::vector<Start> m_starting;
    std::vector<std::shared_ptr<URLSessionDataTask>> m_cancelling;
    // Used only on the worker thread, so it needs no lock.
    std::map<CURL*, std::unique_ptr<Transfer>> m_transfers;
};

// MARK: - URLSessionDataTask

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request, CompletionHandler completion)
    : m_session(std::move(session))
    , m_request(std::move(request))
    , m_identifier(nextTaskIdentifier++)
    , m_completion(std::move(completion))
{
}

URLSessionDataTask::~URLSessionDataTask() = default;

// Only a suspended, unfinished task starts; each check below ends it at once with an error, and
// only a task passing all of them reaches the engine.
void URLSessionDataTask::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != URLSessionTaskState::Suspended || m_finished)
            return;
        m_state = URLSessionTaskState::Running;
    }
    // Only http and https URLs with a non-empty host are loaded; another scheme fails with
    // URLErrorUnsupportedURL, a missing or empty host with URLErrorBadURL.
    auto scheme = m_request.url.lowercasedScheme();
    if (scheme != "http" && scheme != "https") {
        finish(std::nullopt, std::nullopt, URLSession::makeError(URLErrorUnsupportedURL, m_request.url));
        return;
    }
    if (!m_request.url.host() || m_request.url.host()->empty()) {
        finish(std::nullopt, std::nullopt, URLSession::makeError(URLErrorBadURL, m_request.url));
        return;
    }
    // An empty httpBody does not count as a body, so GET with empty Data still loads; a non-empty
    // body or any stream on GET or HEAD fails with URLErrorDataLengthExceedsMaximum and a message
    // telling the caller to set a method.
    bool carriesBody = (m_request.httpBody && !m_request.httpBody->empty()) || m_request.httpBodyStream;
    if (carriesBody && sendsNoBody(m_request.httpMethod)) {
        finish(std::nullopt, std::nullopt, URLSession::makeError(URLErrorDataLengthExceedsMaximum, m_request.url,
            "A " + (m_request.httpMethod.empty() ? std::string("GET") : m_request.httpMethod) +
            " request cannot send a body: set its method (POST, PUT, ...) to upload it."));
        return;
    }
    {
        // Read under the session's mutex because invalidation may happen on another thread.
        std::lock_guard lock(m_session->m_mutex);
        if (m_session->m_invalidated) {
            finish(std::nullopt, std::nullopt, URLSession::makeError(URLErrorCancelled, m_request.url));
            return;
        }
    }
    auto& configuration = m_session->m_configuration;
    // A request time-out left at the 60 s default takes the configuration's
    // timeoutIntervalForRequest: with 30 s configured, a default request gets 30 s, while one set
    // to 10 s keeps 10 s.
    TimeInterval idle = m_request.timeoutInterval != URLRequest::defaultTimeoutInterval ? m_request.timeoutInterval
                                                                                         : configuration.timeoutIntervalForRequest;
    URLSessionEngine::shared().start(shared_from_this(), idle, configuration.timeoutIntervalForResource);
}

// A running task is cancelled through the engine, later; a suspended one finishes right here with
// URLErrorCancelled; a finished, cancelling or completed task is left alone.
void URLSessionDataTask::cancel()
{
    bool running;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished || m_state == URLSessionTaskState::Canceling || m_state == URLSessionTaskState::Completed)
            return;
        running = m_state == URLSessionTaskState::Running;
        m_state = URLSessionTaskState::Canceling;
    }
    if (running)
        URLSessionEngine::shared().cancel(shared_from_this());
    else
        finish(std::nullopt, std::nullopt, URLSession::makeError(URLErrorCancelled, m_request.url));
}

// Must come before resume(), because the engine copies the receiver when it adds the transfer; the
// state is checked first.
void URLSessionDataTask::setDidReceiveData(DataReceiver receiver)
{
    std::lock_guard lock(m_mutex);
    QS_CHECK(m_state == URLSessionTaskState::Suspended, "setDidReceiveData after resume()");
    m_dataReceiver = std::move(receiver);
}

void URLSessionDataTask::setDidReceiveResponse(ResponseReceiver receiver)
{
    std::lock_guard lock(m_mutex);
    QS_CHECK(m_state == URLSessionTaskState::Suspended, "setDidReceiveResponse after resume()");
    m_responseReceiver = std::move(receiver);
}

URLSessionTaskState URLSessionDataTask::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

// finish() is the only writer, so this stays nullopt while loading and after an error.
std::optional<HTTPURLResponse> URLSessionDataTask::response() const
{
    std::lock_guard lock(m_mutex);
    return m_response;
}

// Runs at most once per task, whether called from resume's checks, cancel() or the engine:
// m_finished is set under the lock, and the completion is moved out so it runs outside the lock.
void URLSessionDataTask::finish(std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error)
{
    CompletionHandler completion;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        m_state = URLSessionTaskState::Completed;
        m_response = response;
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    if (!completion)
        return;
    // The task stays alive until its completion has run.
    m_session->delegateQueue().async([self = shared_from_this(), completion = std::move(completion), data = std::move(data),
                                      response = std::move(response), error = std::move(error)]() mutable {
        // Data, response and error are moved into the handler, which runs on the delegate queue.
        completion(std::move(data), std::move(response), std::move(error));
    });
}

// MARK: - URLSession

URLSession::URLSession(URLSessionConfiguration configuration, DispatchQueue* delegateQueue)
    : m_configuration(std::move(configuration))
    , m_delegateQueue(delegateQueue)
{
    // Without a caller's queue, the session makes and owns a serial one, so its tasks' completions
    // run one at a time.
    if (!m_delegateQueue) {
        m_ownQueue = DispatchQueue::makeSerial("URLSession delegate queue");
        m_delegateQueue = m_ownQueue.get();
    }
}

std::shared_ptr<URLSession> URLSession::shared()
{
    // A heap-held shared_ptr that is never deleted, so the shared session outlives static
    // destruction.
    static auto* session = new std::shared_ptr<URLSession>(make());
    return *session;
}

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration, DispatchQueue* delegateQueue)
{
    return std::shared_ptr<URLSession>(new URLSession(std::move(configuration), delegateQueue));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, URLSessionDataTask::CompletionHandler completion)
{
    // A request with the default policy takes the configuration's policy; any other policy is
    // kept.
    if (request.cachePolicy == URLRequestCachePolicy::UseProtocolCachePolicy)
        request.cachePolicy = m_configuration.requestCachePolicy;
    // The task holds the session strongly while the session keeps only a weak pointer, so the
    // caller's reference decides how long a task lives; expired entries are pruned on each new
    // task.
    auto task = std::shared_ptr<URLSessionDataTask>(new URLSessionDataTask(shared_from_this(), std::move(request), std::move(completion)));
    std::lock_guard lock(m_mutex);
    std::erase_if(m_tasks, [](auto& weak) { return weak.expired(); });
    m_tasks.push_back(task);
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url, URLSessionDataTask::CompletionHandler completion)
{
    return dataTask(URLRequest(url), std::move(completion));
}

// Marks the session invalid so later resume() calls fail as cancelled, then cancels each live
// task; tasks are collected under the lock and cancelled after it is released, since cancel() can
// reach finish() and the delegate queue.
void URLSession::invalidateAndCancel()
{
    std::vector<std::shared_ptr<URLSessionDataTask>> tasks;
    {
        std::lock_guard lock(m_mutex);
        m_invalidated = true;
        for (auto& weak : m_tasks) {
            if (auto task = weak.lock())
                tasks.push_back(std::move(task));
        }
        m_tasks.clear();
    }
    for (auto& task : tasks)
        task->cancel();
}

// Only stops tasks that have not started; tasks already running go on to complete.
void URLSession::finishTasksAndInvalidate()
{
    std::lock_guard lock(m_mutex);
    m_invalidated = true;
}

// An empty description falls back to describe(code); the failing URL goes under two keys with the
// same absolute string.
Error URLSession::makeError(long code, const std::optional<URL>& failingURL, std::string description)
{
    auto error = Error::make(URLErrorDomain, code, description.empty() ? describe(code) : std::move(description));
    if (failingURL) {
        error.userInfo[URLErrorFailingURLStringKey] = failingURL->absoluteString();
        error.userInfo["NSErrorFailingURLKey"] = failingURL->absoluteString();
    }
    return error;
}

} // namespace Foundation
