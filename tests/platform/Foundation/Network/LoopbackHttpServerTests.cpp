// The test server itself, spoken to over a plain socket, so that tests built
// on it can trust what it answers.
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;

namespace {

// Sends a raw request; returns what came back until the server closed, or
// nullopt when the connection could not be made.
std::optional<std::string> exchange(std::uint16_t port, const std::string& request)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A refused connection gives nullopt, which differs from an empty string; an empty string
    // means the server accepted and then closed without writing.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    // The loop ends only when recv returns 0 on an orderly close or fails, so this returns only
    // once the server closes the connection after its answer.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, size_t(n));
    ::close(fd);
    return answer;
}

std::string get(const std::string& target)
{
    // No Connection header is sent; exchange finishes once the server closes after its one answer.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace

TEST(LoopbackHttpServer, AnswersRoutesRedirectsAndUnknownPaths)
{
    LoopbackHttpServer server;
    server.route("/hello", LoopbackHttpServer::Response::ok("hi there").header("X-Test", "1"));
    server.route("/moved", LoopbackHttpServer::Response::redirect("/hello", 301));
    server.start();
    // A nonzero port after start shows the server is listening.
    ASSERT_NE(server.port(), 0);

    auto hello = exchange(server.port(), get("/hello?x=1"));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(hello->find("X-Test: 1\r\n"), std::string::npos);
    // 8 is the byte length of "hi there".
    EXPECT_NE(hello->find("Content-Length: 8\r\n"), std::string::npos);
    // The body is the last 8 bytes because nothing follows it before the server closes.
    EXPECT_EQ(hello->substr(hello->size() - 8), "hi there");

    auto moved = exchange(server.port(), get("/moved"));
    EXPECT_NE(moved->find("301"), std::string::npos);
    EXPECT_NE(moved->find("Location: /hello"), std::string::npos);

    EXPECT_NE(exchange(server.port(), get("/nothing"))->find("404"), std::string::npos);

    auto requests = server.requests();
    // Every request is recorded, including the 404 for a path with no route, so three exchanges
    // give three entries.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/hello?x=1");
    // target keeps the query string and path drops it; header lookup ignores case, so HOST finds
    // the Host header.
    EXPECT_EQ(requests[0].path, "/hello");
    EXPECT_EQ(requests[0].header("HOST"), "127.0.0.1");
}

// Media players fetch video in byte ranges; a server that answered the whole
// file instead would make WebKit fail the video.
TEST(LoopbackHttpServer, AnswersByteRangesOfAWholeAnswer)
{
    LoopbackHttpServer server;
    server.route("/clip", LoopbackHttpServer::Response::ok("0123456789", "video/webm"));
    server.route("/gone", LoopbackHttpServer::Response::withStatus(404, "none"));
    server.start();
    auto ranged = [&](const std::string& path, const std::string& range) {
        return *exchange(server.port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + range + "\r\n\r\n");
    };
    struct Case {
        const char* range;
        const char* status;
        const char* contentRange;
        const char* body;
    } cases[] = {
        { "bytes=2-5", "HTTP/1.1 206 Partial Content", "Content-Range: bytes 2-5/10\r\n", "2345" },
        { "bytes=7-", "HTTP/1.1 206 Partial Content", "Content-Range: bytes 7-9/10\r\n", "789" },
        { "bytes=8-99", "HTTP/1.1 206 Partial Content", "Content-Range: bytes 8-9/10\r\n", "89" },
        { "bytes=10-", "HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */10\r\n", "" },
    };
    for (const auto& c : cases) {
        auto answer = ranged("/clip", c.range);
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status) << c.range;
        EXPECT_NE(answer.find(c.contentRange), std::string::npos) << c.range << ": " << answer;
        // The body begins four bytes past the CR LF CR LF that ends the headers.
        EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.body) << c.range;
    }
    // Only a whole answer has parts; a range of anything else is not a byte range.
    EXPECT_EQ(ranged("/gone", "bytes=0-1").substr(0, 12), "HTTP/1.1 404");
    // Only the bytes unit is understood; any other unit gets the whole 200 answer.
    EXPECT_EQ(ranged("/clip", "items=0-1").substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(LoopbackHttpServer, ReadsRequestBodiesAndAnswersFromHandlers)
{
    LoopbackHttpServer server;
    server.route("/echo", [](const LoopbackHttpServer::Request& request) {
        // A handler route builds its answer from the request as it was read; here it echoes the
        // method and body with status 201.
        return LoopbackHttpServer::Response::json(request.method + ":" + request.body, 201);
    });
    server.start();
    // The server reads exactly the five body bytes that Content-Length announces.
    auto answer = exchange(server.port(), "POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde");
    EXPECT_NE(answer->find("HTTP/1.1 201 Created"), std::string::npos);
    EXPECT_NE(answer->find("POST:abcde"), std::string::npos);
}

TEST(LoopbackHttpServer, DelaysClosesWithoutAnswerAndRefuses)
{
    LoopbackHttpServer server;
    server.route("/slow", LoopbackHttpServer::Response::ok("late").after(300ms));
    server.route("/drop", LoopbackHttpServer::Response::closeWithoutAnswer());
    server.start();

    auto started = std::chrono::steady_clock::now();
    auto slow = exchange(server.port(), get("/slow"));
    // The answer cannot arrive before the 300 ms set by after has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_NE(slow->find("late"), std::string::npos);
    // Once the delayed answer has gone out, the server reports a time for its last answer.
    ASSERT_TRUE(server.lastAnswerTime());

    // closeWithoutAnswer gives an empty string, not nullopt, because the connection was accepted
    // and then closed.
    EXPECT_EQ(exchange(server.port(), get("/drop")), std::string());
    // Connecting to refusedPort fails, so exchange returns nullopt.
    EXPECT_EQ(exchange(LoopbackHttpServer::refusedPort(), get("/")), std::nullopt);
}

TEST(LoopbackHttpServer, StopsPromptlyWhileAnAnswerIsStillDelayed)
{
    LoopbackHttpServer server;
    server.route("/hang", LoopbackHttpServer::Response::ok("never").after(60s));
    server.start();
    // The client blocks in exchange until the server closes its connection, so it can be joined
    // only after stop.
    std::thread client([&] { exchange(server.port(), get("/hang")); });
    // Waiting until the request is recorded means stop runs while the 60 s delay is pending, not
    // before the request arrived.
    ASSERT_TRUE(server.waitForRequests("/hang", 1));
    auto started = std::chrono::steady_clock::now();
    server.stop();
    client.join();
    // stop has to cut the pending 60 s delay short and close the client's connection; 5 s leaves
    // ample slack.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}
