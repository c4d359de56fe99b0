// Console lines the app prints (standard output) and lines it sends to the
// system log (syslog by default). Tests capture either through a sink.
//
// Thread-safe: each line is written whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Foundation {

// Writes one line to standard output, exactly as given, then a newline.
void print(std::string_view line);

// Sends one line to the system log.
void systemLog(std::string_view line);

using LineSink = std::function<void(std::string_view)>;
// Replace the destination of print() / systemLog(); an empty sink restores the default.
void setConsoleSink(LineSink);
void setSystemLogSink(LineSink);

} // namespace Foundation
