// LoopbackHttpServer: a small real HTTP/1.1 server on 127.0.0.1 for tests.
//
// It listens on an ephemeral port and answers on its own thread (one thread
// accepts; each connection is served on a short-lived thread, so a slow
// route does not hold up the others). Routes are matched by exact path (the
// query string is ignored for matching; the whole target is recorded).
// Each route says what to answer: status, headers, body, a delay in real
// time before answering, or to close the connection without answering.
// Unknown paths get 404. Every request is recorded for the test to inspect.
//
// It also answers requests meant for a proxy ("GET http://cats.example/a"),
// routed by their path: with http_proxy pointing at it, a client's made-up
// host names reach it, for code that accepts only names, not 127.0.0.1.
//
// It speaks only what tests need: one request per connection
// ("Connection: close"), bodies by Content-Length, byte ranges of a 200
// answer ("Range: bytes=a-b", as media players ask), no TLS, no chunked
// requests. It never listens on anything but the loopback address.
//
// refusedPort() gives a port on 127.0.0.1 with nothing listening, for tests
// of refused connections.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QuillTesting {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target; // path and query (or the whole address, to a proxy), as sent
        std::string path;   // without the query
        std::map<std::string, std::string> headers; // names lower-cased
        std::string body;

        std::string header(const std::string& name) const;
    };

    enum class Behaviour { Answer, CloseWithoutAnswer };

    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::chrono::milliseconds delay { 0 }; // real time before answering
        Behaviour behaviour = Behaviour::Answer;

        static Response ok(std::string body, std::string contentType = "text/plain");
        static Response json(std::string body, int status = 200);
        static Response redirect(std::string location, int status = 302);
        static Response withStatus(int status, std::string body = {});
        static Response closeWithoutAnswer();
        Response& after(std::chrono::milliseconds);
        Response& header(std::string name, std::string value);
    };

    using Handler = std::function<Response(const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer(); // stops the server
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Routes may be changed at any time, also while the server runs.
    void route(const std::string& path, Response);
    void route(const std::string& path, Handler);
    void removeRoute(const std::string& path);

    // Binds 127.0.0.1 on an ephemeral port and starts answering.
    void start();
    // Stops accepting, closes open connections and joins every thread.
    void stop();
    bool isRunning() const { return m_running; }

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path = "/") const;

    std::vector<Request> requests() const;
    std::size_t requestCount(const std::string& path) const;
    // Waits (real time) until `count` requests for the path have arrived.
    bool waitForRequests(const std::string& path, std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits (real time) until the client has closed `count` connections for
    // the path while their answers were still delayed (a cancelled transfer).
    bool waitForHangUps(const std::string& path, std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The moment (steady clock) the server last finished writing an answer.
    std::optional<std::chrono::steady_clock::time_point> lastAnswerTime() const;

    // A port on 127.0.0.1 where nothing listens (bound, then closed).
    static std::uint16_t refusedPort();
    static std::string refusedURL(const std::string& path = "/");

private:
    void acceptLoop();
    void serve(int fd);
    std::optional<Response> responseFor(const Request&);

    int m_listenFD { -1 };
    int m_wakePipe[2] { -1, -1 };
    std::uint16_t m_port { 0 };
    std::atomic<bool> m_running { false };
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<std::string, Handler> m_routes;
    std::vector<Request> m_requests;
    std::vector<std::string> m_hangUps; // paths of requests whose client went away before the answer
    std::vector<std::thread> m_connectionThreads;
    std::vector<int> m_openConnections;
    std::optional<std::chrono::steady_clock::time_point> m_lastAnswer;
};

} // namespace QuillTesting
