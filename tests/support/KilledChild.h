// Runs work in a forked child and kills it with SIGKILL in the middle, for
// crash-safety tests: the child reports each number it has made durable on a
// pipe; the parent reads `wanted` reports, kills the child, then collects
// whatever reached the pipe before it died.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace QuillTesting {

struct KilledChild {
    std::set<int> reported;
    // Empty when the child died of the SIGKILL; otherwise how it ended.
    std::string unexpectedEnd;
};

// `work` runs in the child with the pipe's write end; it writes ints and never returns.
KilledChild runAndKill(const std::function<void(int reportFD)>& work, int wanted);

// Writes one report from the child; ends the child when the pipe is gone.
void report(int reportFD, int value);

} // namespace QuillTesting
