/*
 * Runs a line-based JSON automation protocol over a file descriptor. A detached reader thread
 * splits the input into lines, queues them in a block it shares with the channel, and asks the
 * main run loop to drain that queue. drain() passes each line to handleLine(), which parses the
 * request, looks up its "cmd" among the registered handlers, and builds the answer that drain()
 * prints behind the marker. The shared block and its open flag are the only contact between the
 * two threads, so close() is what stops the reader from queuing more work; the destructor calls it
 * too.
 */
#include "UIKit/HostAutomationChannel.h"

#include "Foundation/Console.h"
#include "Foundation/JSONSerialization.h"
#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"

#include <cerrno>
#include <thread>
#include <unistd.h>

namespace UIKit {

using Foundation::Value;

// What the reading thread and the main thread share. The reader only ever
// touches this block; it reaches the run loop only while `open` holds, under
// the lock, so closing the channel makes it harmless.
struct AutomationChannel::Shared {
    // Guards every other field. The reader takes it for each line it delivers, and the main thread
    // takes it only while popping one line.
    std::mutex mutex;
    // Cleared by close(). Once it is false, the reader stops and drain() returns without handling
    // anything.
    bool open { true };
    // Lines read but not yet handled, oldest first.
    std::deque<std::string> lines;
    // Set by the reader after its last line. drain() clears it again, so the end is reported once.
    bool ended { false };
    // Weak, so neither the reader thread nor its dispatched blocks keep the channel alive.
    std::weak_ptr<AutomationChannel> channel;
};

std::shared_ptr<AutomationChannel> AutomationChannel::create()
{
    // The constructor is private, so std::make_shared cannot reach it. The shared block is made
    // after the channel exists because it needs a weak pointer back to it.
    auto channel = std::shared_ptr<AutomationChannel>(new AutomationChannel);
    channel->m_shared = std::make_shared<Shared>();
    channel->m_shared->channel = channel;
    return channel;
}

AutomationChannel::~AutomationChannel()
{
    // Turns the reader thread's later deliveries into no-ops, since that thread can outlive the
    // channel.
    close();
}

void AutomationChannel::registerCommand(std::string name, Handler handler)
{
    // A second registration under the same name replaces the first handler.
    m_commands[std::move(name)] = std::move(handler);
}

bool AutomationChannel::hasCommand(const std::string& name) const
{
    return m_commands.count(name) != 0;
}

std::string AutomationChannel::handleLine(std::string_view line)
{
    requireMainThread("AutomationChannel.handleLine");
    Answer answer;
    auto request = Foundation::JSONSerialization::jsonObject(line, Foundation::JSONReadingOptions::TopLevelContainersOnly);
    const Value::Dictionary* fields = request ? request.value().asDictionary() : nullptr;
    if (fields) {
        // The id is copied before any check, so even a failed request repeats it.
        if (auto id = fields->find("id"); id != fields->end())
            answer["id"] = id->second;
    }
    auto fail = [&](std::string message) {
        answer["ok"] = false;
        answer["error"] = std::move(message);
    };

    // The checks run in order and the first failure wins: [1] reports "a request is a JSON
    // object", and {"cmd":5} reports a missing "cmd".
    if (!request)
        fail("invalid JSON: " + request.error().localizedDescription());
    else if (!fields)
        fail("a request is a JSON object");
    else if (auto cmd = fields->find("cmd"); cmd == fields->end() || !cmd->second.asString())
        fail("missing \"cmd\"");
    else if (auto command = m_commands.find(*cmd->second.asString()); command == m_commands.end())
        fail("unknown command \"" + *cmd->second.asString() + "\"");
    else {
        auto result = command->second(*fields);
        if (result) {
            for (auto& [key, value] : result.value())
                answer[key] = value;
            // This is written after the handler's fields, so a handler cannot make "ok" anything
            // but true, but a handler field named "id" does replace the request's id.
            answer["ok"] = true;
        } else {
            fail(result.error().localizedDescription());
        }
    }

    auto text = Foundation::JSONSerialization::string(Value(answer));
    if (!text)
        return R"({"ok":false,"error":"the answer cannot be written as JSON"})";
    return text.value();
}

void AutomationChannel::startReading(int fileDescriptor, std::function<void()> endOfInput)
{
    requireMainThread("AutomationChannel.startReading");
    m_endOfInput = std::move(endOfInput);
    auto shared = m_shared;
    // The thread copies the shared block's pointer, never the channel, and is detached. It stops
    // at the end of input, on a read error, or at the first delivery after close().
    std::thread([shared, fileDescriptor] {
        std::string pending;
        char buffer[4096];
        // Queues one line, or the end flag, and dispatches one drain. Returns false once the
        // channel is closed so the reader can quit.
        auto deliver = [&](std::string line, bool ended) {
            std::lock_guard lock(shared->mutex);
            if (!shared->open)
                return false;
            if (ended)
                shared->ended = true;
            else
                shared->lines.push_back(std::move(line));
            std::weak_ptr<AutomationChannel> weakChannel = shared->channel;
            Foundation::RunLoop::main().dispatch([weakChannel] {
                if (auto channel = weakChannel.lock())
                    channel->drain();
            });
            return true;
        };
        for (;;) {
            ssize_t count = ::read(fileDescriptor, buffer, sizeof buffer);
            // A read interrupted by a signal is retried; end of input (0) or any other error ends
            // the loop.
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            pending.append(buffer, std::size_t(count));
            // Splits out every complete line, and a partial line stays in pending for the next
            // read. For "a\r\n\n b" it delivers "a", skips the empty line, and keeps " b" until
            // its newline or the end.
            for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.find_first_not_of(" \t") == std::string::npos)
                    continue;
                if (!deliver(std::move(line), false))
                    return;
            }
        }
        // Text after the last newline still counts as a line unless it is blank.
        if (pending.find_first_not_of(" \t\r") != std::string::npos)
            deliver(std::move(pending), false);
        // Reported after the last line and through the same queue, so endOfInput runs only after
        // every earlier line was handled.
        deliver({}, true);
    }).detach();
}

void AutomationChannel::drain()
{
    // A handler that turns the run loop (run) lets later drain calls through;
    // they return at once and this loop picks their lines up in order.
    if (m_busy)
        return;
    // Keeps the channel alive while handlers run, in case one of them drops the last outside
    // reference.
    auto keep = m_shared->channel.lock();
    for (;;) {
        std::string line;
        bool ended = false;
        {
            // The lock covers only taking one line, so the reader can keep queuing while a handler
            // runs.
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->open)
                return;
            if (!m_shared->lines.empty()) {
                line = std::move(m_shared->lines.front());
                m_shared->lines.pop_front();
            } else if (m_shared->ended) {
                m_shared->ended = false;
                ended = true;
            } else {
                return;
            }
        }
        if (ended) {
            // Moved out and cleared, so the callback runs at most once.
            if (auto endOfInput = std::move(m_endOfInput)) {
                m_endOfInput = nullptr;
                endOfInput();
            }
            return;
        }
        // Any drain dispatched while the handler turns the run loop sees this flag and returns,
        // leaving its line to this loop.
        m_busy = true;
        auto answer = handleLine(line);
        m_busy = false;
        Foundation::print(std::string(marker) + answer);
    }
}

void AutomationChannel::close()
{
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->mutex);
    // The reader sees this at its next delivery and quits. A read() that is already waiting is not
    // interrupted.
    m_shared->open = false;
    m_shared->lines.clear();
}

} // namespace UIKit
