/*
 * Runs a one-request-per-connection HTTP/1.1 server on the loopback address. start binds and
 * listens, then an accept thread polls the listening socket and a wake pipe and hands each
 * connection to its own thread running serve. serve reads the head and body, records the request,
 * picks a handler through responseFor, applies any delay, close behaviour and byte range, writes
 * the answer and drains until the client closes. One mutex guards routes, recorded requests,
 * hang-ups, connection lists and the last answer time; the condition variable wakes waiters
 * whenever a request or hang-up is recorded.
 */
#include "LoopbackHttpServer.h"

#include "Foundation/Check.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QuillTesting {

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    // Only spaces and tabs are skipped at the start, but a trailing carriage return is also
    // dropped; an all-blank string gives an empty result.
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Unlisted codes get the generic phrase "Status", so any number can still be sent.
const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool writeAll(int fd, const std::string& data)
{
    size_t written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE, and the function
        // returns false; a send cut short by a signal is retried.
        ssize_t n = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

// Port 0 lets the kernel choose a free port; getsockname then reads back which one, returned
// through `port` in host byte order.
int bindLoopback(std::uint16_t& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QS_CHECK(fd >= 0, "LoopbackHttpServer: socket() failed");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    QS_CHECK(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
             "LoopbackHttpServer: bind(127.0.0.1:0) failed");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

std::string LoopbackHttpServer::Request::header(const std::string& name) const
{
    // The asked name is lower-cased to match the stored keys; a missing header gives an empty
    // string, the same as one sent empty.
    auto it = headers.find(lowercased(name));
    return it == headers.end() ? std::string() : it->second;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::ok(std::string body, std::string contentType)
{
    Response response;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::move(contentType));
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::json(std::string body, int status)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", "application/json");
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect(std::string location, int status)
{
    Response response;
    response.status = status;
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::withStatus(int status, std::string body)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::closeWithoutAnswer()
{
    Response response;
    response.behaviour = Behaviour::CloseWithoutAnswer;
    return response;
}

LoopbackHttpServer::Response& LoopbackHttpServer::Response::after(std::chrono::milliseconds delay)
{
    this->delay = delay;
    return *this;
}

LoopbackHttpServer::Response& LoopbackHttpServer::Response::header(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::route(const std::string& path, Response response)
{
    // The response is captured by copy, so every request on the path gets the same answer, delay
    // included.
    route(path, Handler([response](const Request&) { return response; }));
}

void LoopbackHttpServer::route(const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Assigning replaces any route already on the path.
    m_routes[path] = std::move(handler);
}

void LoopbackHttpServer::removeRoute(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_routes.erase(path);
}

void LoopbackHttpServer::start()
{
    QS_CHECK(!m_running, "LoopbackHttpServer::start() while running");
    m_listenFD = bindLoopback(m_port);
    QS_CHECK(::listen(m_listenFD, 64) == 0, "LoopbackHttpServer: listen() failed");
    // The wake pipe's read end is polled beside the listening socket, so stop can break acceptLoop
    // out of its endless poll.
    QS_CHECK(::pipe2(m_wakePipe, O_CLOEXEC) == 0, "LoopbackHttpServer: pipe() failed");
    // The flag is set before the thread starts, so acceptLoop's first check sees it true.
    m_running = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void LoopbackHttpServer::stop()
{
    // exchange makes a second call, such as the destructor after an explicit stop, return at once.
    if (!m_running.exchange(false))
        return;
    char byte = 0;
    // One byte makes the wake pipe readable, which ends acceptLoop; joining it before taking the
    // connection list means no thread is added after the swap.
    [[maybe_unused]] auto ignored = ::write(m_wakePipe[1], &byte, 1);
    m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_openConnections)
            ::shutdown(fd, SHUT_RDWR);
        // Threads are moved out under the lock and joined outside it, because each serving thread
        // takes the same mutex when it finishes.
        threads.swap(m_connectionThreads);
    }
    m_requestArrived.notify_all();
    for (auto& thread : threads)
        thread.join();
    ::close(m_listenFD);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_listenFD = m_wakePipe[0] = m_wakePipe[1] = -1;
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t LoopbackHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& r) { return r.path == path; }));
}

bool LoopbackHttpServer::waitForRequests(const std::string& path, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is rechecked on each notify with the mutex held; false means the timeout
    // passed with fewer than `count` requests for the path.
    return m_requestArrived.wait_for(lock, timeout, [&] {
        return size_t(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& r) { return r.path == path; })) >= count;
    });
}

bool LoopbackHttpServer::waitForHangUps(const std::string& path, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Hang-ups are signalled on the same condition variable as requests, so either event wakes
    // this waiter to recheck.
    return m_requestArrived.wait_for(lock, timeout, [&] { return std::size_t(std::count(m_hangUps.begin(), m_hangUps.end(), path)) >= count; });
}

std::optional<std::chrono::steady_clock::time_point> LoopbackHttpServer::lastAnswerTime() const
{
    std::lock_guard lock(m_mutex);
    return m_lastAnswer;
}

std::uint16_t LoopbackHttpServer::refusedPort()
{
    std::uint16_t port = 0;
    int fd = bindLoopback(port);
    // Bound but never listening: connections to it are refused, and nobody
    // else gets the port while this process lives, so keep the socket open.
    static std::mutex mutex;
    // Each call adds one more socket to the list, so each call yields its own port; the list has
    // its own mutex because no server object is involved.
    static std::vector<int> keptOpen;
    std::lock_guard lock(mutex);
    keptOpen.push_back(fd);
    return port;
}

std::string LoopbackHttpServer::refusedURL(const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(refusedPort()) + path;
}

void LoopbackHttpServer::acceptLoop()
{
    while (m_running) {
        pollfd fds[2] = { { m_listenFD, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        // A timeout of -1 waits until a connection, the wake byte or an error arrives.
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // Any poll error other than EINTR also ends accepting.
        if (ready < 0 || (fds[1].revents & POLLIN) || !m_running)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept just goes back to polling.
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_openConnections.push_back(fd);
        // Each connection's thread is kept for stop to join; none is joined earlier, so the list
        // grows with every connection.
        m_connectionThreads.emplace_back([this, fd] { serve(fd); });
    }
}

std::optional<LoopbackHttpServer::Response> LoopbackHttpServer::responseFor(const Request& request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Every parsed request is recorded before routing, unrouted ones included; waiters are
        // notified after the lock is released.
        m_requests.push_back(request);
        auto it = m_routes.find(request.path);
        if (it != m_routes.end())
            handler = it->second;
    }
    m_requestArrived.notify_all();
    if (!handler)
        return Response::withStatus(404, "Not Found");
    return handler(request);
}

void LoopbackHttpServer::serve(int fd)
{
    // The descriptor leaves the open list and is closed under one lock, so stop never shuts down a
    // descriptor number already reused.
    auto finish = [&] {
        std::lock_guard lock(m_mutex);
        std::erase(m_openConnections, fd);
        ::close(fd);
    };

    std::string buffer;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    // Reads until the blank line that ends the head; the buffer may then hold the start of the
    // body as well.
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A closed or failed read, or more than 1 MiB (1 << 20 bytes) with no end of head, drops
        // the connection without an answer.
        if (n <= 0 || buffer.size() > 1 << 20)
            return finish();
        buffer.append(chunk, size_t(n));
    }

    Request request;
    std::string head = buffer.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    auto firstSpace = requestLine.find(' ');
    auto secondSpace = requestLine.find(' ', firstSpace + 1);
    // The request line must hold method, target and version split by spaces; without two spaces
    // the connection is dropped.
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return finish();
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // A request sent to a proxy names the whole address ("http://host/path"):
    // it is routed by its path, so the server can stand in for any host.
    std::string origin = request.target.rfind("http://", 0) == 0 ? request.target.substr(0, request.target.find('/', 7)) : "";
    std::string pathAndQuery = origin.size() < request.target.size() ? request.target.substr(origin.size()) : "/";
    request.path = pathAndQuery.substr(0, pathAndQuery.find('?'));
    // Headers start after the request line; a head of one line has none.
    size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        size_t next = head.find("\r\n", position);
        if (next == std::string::npos)
            next = head.size();
        std::string line = head.substr(position, next - position);
        auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lowercased(trimmed(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
        position = next + 2;
    }
    size_t contentLength = 0;
    if (auto length = request.header("content-length"); !length.empty())
        contentLength = size_t(std::strtoull(length.c_str(), nullptr, 10));
    // Body bytes that came with the head come first; more are read until Content-Length is
    // reached, and a closed connection before then drops the request unanswered.
    request.body = buffer.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return finish();
        request.body.append(chunk, size_t(n));
    }

    auto response = responseFor(request);
    // The delay is waited out in slices of at most 50 ms: a 120 ms delay polls for 50, 50 and 20
    // ms unless the client or a stop cuts it short.
    if (response->delay.count() > 0) {
        // Wait in real time, but give up at once when the server stops or the
        // client goes away (a readable socket with nothing to read).
        auto deadline = std::chrono::steady_clock::now() + response->delay;
        while (m_running) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd pfd { fd, POLLIN, 0 };
            int ready = ::poll(&pfd, 1, int(std::min<long long>(left.count(), 50)));
            if (ready > 0) {
                char probe;
                // A readable socket whose peek finds nothing means the client closed; the hang-up
                // is recorded under the request's path first. Readable data is left in place and
                // waiting goes on.
                if (::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_hangUps.push_back(request.path);
                    }
                    m_requestArrived.notify_all();
                    return finish();
                }
            }
        }
        // A stop during the delay drops the connection unanswered.
        if (!m_running)
            return finish();
    }
    // Closing without an answer comes after any delay, so a test can hold the connection open and
    // then close it.
    if (response->behaviour == Behaviour::CloseWithoutAnswer)
        return finish();

    // A byte range of a whole answer (media players fetch video so), as
    // servers do: 206 with the part asked for, 416 past the end.
    if (auto range = request.header("range"); response->status == 200 && range.rfind("bytes=", 0) == 0) {
        std::size_t dash = range.find('-');
        std::string from = range.substr(6, dash == std::string::npos ? std::string::npos : dash - 6);
        std::string to = dash == std::string::npos ? std::string() : range.substr(dash + 1);
        // Only "bytes=a-" or "bytes=a-b" in digits is honoured; suffix ranges such as "bytes=-5",
        // lists or other text leave the full 200 answer.
        if (!from.empty() && from.find_first_not_of("0123456789") == std::string::npos && to.find_first_not_of("0123456789") == std::string::npos) {
            std::size_t size = response->body.size();
            std::size_t first = std::size_t(std::strtoull(from.c_str(), nullptr, 10));
            // An end past the body is clamped to its last byte: a 10-byte body with "bytes=4-"
            // gives first 4, last 9, a 206 of 6 bytes and "bytes 4-9/10"; "bytes=10-" gives 416.
            std::size_t last = to.empty() ? size - 1 : std::min<std::size_t>(std::size_t(std::strtoull(to.c_str(), nullptr, 10)), size - 1);
            if (first >= size || last < first) {
                response->status = 416;
                response->body.clear();
                response->headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            } else {
                response->status = 206;
                response->body = response->body.substr(first, last - first + 1);
                response->headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
            }
        }
    }

    std::string out = "HTTP/1.1 " + std::to_string(response->status) + " " + reasonPhrase(response->status) + "\r\n";
    bool hasContentType = false;
    for (auto& [name, value] : response->headers) {
        if (lowercased(name) == "content-type")
            hasContentType = true;
        out += name + ": " + value + "\r\n";
    }
    // A Content-Type is added only for a non-empty body with none set, matched regardless of case.
    if (!hasContentType && !response->body.empty())
        out += "Content-Type: text/plain\r\n";
    // Content-Length is always the body's size, HEAD included, though HEAD then sends the head
    // only.
    out += "Content-Length: " + std::to_string(response->body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (request.method != "HEAD")
        out += response->body;
    // A failed write is not checked; the answer time is recorded all the same.
    writeAll(fd, out);
    {
        std::lock_guard lock(m_mutex);
        m_lastAnswer = std::chrono::steady_clock::now();
    }
    ::shutdown(fd, SHUT_WR);
    // Drain until the client closes, so the answer is not cut by a reset.
    pollfd pfd { fd, POLLIN, 0 };
    // Each wait lasts up to a second; a stop, a quiet second or any read end ends the drain.
    while (m_running && ::poll(&pfd, 1, 1000) > 0 && ::recv(fd, chunk, sizeof chunk, 0) > 0) { }
    finish();
}

} // namespace QuillTesting
