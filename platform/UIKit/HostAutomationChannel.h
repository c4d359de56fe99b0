// AutomationChannel: drives a running app from outside, one JSON request per
// line in, one JSON answer per line out.
//
// Requests are objects with a "cmd" and the command's arguments, and an
// optional "id" that the answer repeats: {"cmd":"run","seconds":1.5,"id":7}.
// Answers are {"ok":true, ...the command's fields} or {"ok":false,"error":"..."},
// each written on its own line of standard output behind `marker`, so they
// cannot be mistaken for the app's own console lines.
//
// Commands live in a registry: a host registers the ones it offers (dump,
// run, quit, later tap, type, screenshot) with registerCommand(). Handlers run
// on the main thread, one at a time and in the order the lines came, even
// when a handler turns the run loop itself (run).
//
// Reading happens on a thread of its own that hands each line to the main
// run loop; the end of input is reported once, on the main thread. The
// channel must be closed (close()) before the main run loop goes away.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace UIKit {

class AutomationChannel {
public:
    static constexpr std::string_view marker = "@@quillscope-automation ";

    using Request = Foundation::Value::Dictionary;
    using Answer = Foundation::Value::Dictionary;
    using Handler = std::function<Foundation::Result<Answer>(const Request&)>;

    static std::shared_ptr<AutomationChannel> create();
    ~AutomationChannel();

    void registerCommand(std::string name, Handler);
    bool hasCommand(const std::string& name) const;

    // Handles one request line and returns the answer line (without the marker).
    std::string handleLine(std::string_view line);

    // Starts reading lines from the file descriptor (standard input is 0).
    // Each answer is printed (Foundation::print) behind the marker;
    // `endOfInput` runs on the main thread once the input ends.
    void startReading(int fileDescriptor, std::function<void()> endOfInput);
    // Stops handing lines to the main run loop; lines still unread are dropped.
    void close();

private:
    AutomationChannel() = default;
    void drain();

    struct Shared;
    std::map<std::string, Handler> m_commands;
    std::shared_ptr<Shared> m_shared;
    bool m_busy { false };
    std::function<void()> m_endOfInput;
};

} // namespace UIKit
