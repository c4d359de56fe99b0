/*
 * Routes lines to standard output and syslog, or to a replaceable sink for each. One mutex serves
 * both writing and swapping sinks, so lines from different threads do not interleave and a sink
 * swap never overlaps a write.
 */
#include "Foundation/Console.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace Foundation {

namespace {

std::mutex s_mutex;

LineSink& consoleSink()
{
    // An empty function here means the default destination is used.
    static LineSink sink;
    return sink;
}

LineSink& systemLogSink()
{
    static LineSink sink;
    return sink;
}

} // namespace

void print(std::string_view line)
{
    std::lock_guard lock(s_mutex);
    if (auto& sink = consoleSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void systemLog(std::string_view line)
{
    std::lock_guard lock(s_mutex);
    if (auto& sink = systemLogSink()) {
        sink(line);
        return;
    }
    syslog(LOG_NOTICE, "%.*s", int(line.size()), line.data());
}

void setConsoleSink(LineSink sink)
{
    std::lock_guard lock(s_mutex);
    consoleSink() = std::move(sink);
}

void setSystemLogSink(LineSink sink)
{
    std::lock_guard lock(s_mutex);
    systemLogSink() = std::move(sink);
}

} // namespace Foundation
