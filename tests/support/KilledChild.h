// Runs work in a forked child and kills it with SIGKILL in the middle, for
// crash-safety tests: the child reports each number it has made durable on a
// pipe; the parent reads `wanted` reports, kills the child, then collects
// whatever reached the pipe before it died.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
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

// Round after round of runAndKill over one SQLite file. In each round the
// child runs `work(first, reportFD)`: it numbers its writes from `first` (one
// past the highest number stored so far) and reports each once it is
// durable; it is killed after a random 1 to `mostReportsPerRound` reports.
// After each kill the file must pass SQLite's integrity check, `stored()`
// (read in this process; nullopt when the file cannot be opened) must hold
// every number ever reported, and at most the one write in flight per kill
// may be there unreported.
struct KillRounds {
    std::filesystem::path file;
    int rounds { 20 };
    int mostReportsPerRound { 12 };
    unsigned seed { 1 };
};
struct KillRoundsOutcome {
    // Empty when every round held; otherwise what went wrong, and in which round.
    std::string failure;
    std::size_t reported { 0 };
};
KillRoundsOutcome killInRounds(const KillRounds&, const std::function<void(int first, int reportFD)>& work,
    const std::function<std::optional<std::set<int>>()>& stored);

} // namespace QuillTesting
