/*
 * Forks a child that does the given work and reports integers on a pipe, kills it with SIGKILL
 * once the parent has read a chosen number of reports, then gathers every report that reached the
 * pipe. killInRounds repeats that over one SQLite file. Each round's child numbers its writes from
 * one past the highest number the file holds. After each kill it checks the file's integrity and
 * that every reported number is stored.
 */
#include "KilledChild.h"

#include "SQLiteFile.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace QuillTesting {

KilledChild runAndKill(const std::function<void(int reportFD)>& work, int wanted)
{
    KilledChild result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.unexpectedEnd = "no pipe";
        return result;
    }
    pid_t child = fork();
    if (child < 0) {
        result.unexpectedEnd = "no fork";
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        work(fds[1]);
        _exit(5); // work never returns
    }
    close(fds[1]);
    int value = 0;
    // Reading stops at `wanted` reports or at the first short read, which includes end of file
    // once the child has exited; a number reported twice counts toward `wanted` but is kept once
    // in the set.
    for (int seen = 0; seen < wanted && read(fds[0], &value, sizeof value) == sizeof value; ++seen)
        result.reported.insert(value);
    // The kill comes only after the parent holds its `wanted` reports, so those surely predate the
    // death; anything the child wrote later is collected by the drain below.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Any end other than a signal, such as the child's _exit(5) or report's _exit(4), is recorded
    // as unexpected; the reports are still collected.
    if (!WIFSIGNALED(status))
        result.unexpectedEnd = "the child ended on its own with status " + std::to_string(WEXITSTATUS(status));
    // The parent closed its own write end before reading, and the child's closed when it died, so
    // this drain stops at end of file rather than blocking.
    while (read(fds[0], &value, sizeof value) == sizeof value)
        result.reported.insert(value);
    close(fds[0]);
    return result;
}

void report(int reportFD, int value)
{
    // Exiting with 4 ends the child at once instead of going back into work.
    if (write(reportFD, &value, sizeof value) != sizeof value)
        _exit(4);
}

KillRoundsOutcome killInRounds(const KillRounds& rounds, const std::function<void(int first, int reportFD)>& work,
    const std::function<std::optional<std::set<int>>()>& stored)
{
    KillRoundsOutcome outcome;
    // A fixed seed gives the same report counts, and so the same kill points, on every run.
    std::mt19937 random(rounds.seed);
    std::set<int> reported;
    int next = 0;
    for (int round = 0; round < rounds.rounds; ++round) {
        auto fail = [&](const std::string& what) {
            outcome.failure = "round " + std::to_string(round) + ": " + what;
            outcome.reported = reported.size();
            return outcome;
        };
        // With mostReportsPerRound 12, each round kills after 1 to 12 reports.
        int wanted = std::uniform_int_distribution<int>(1, rounds.mostReportsPerRound)(random);
        auto run = runAndKill([&](int reportFD) { work(next, reportFD); }, wanted);
        if (!run.unexpectedEnd.empty())
            return fail(run.unexpectedEnd);
        reported.insert(run.reported.begin(), run.reported.end());

        auto integrity = rawQuery(rounds.file, "PRAGMA integrity_check");
        if (integrity != "ok")
            return fail("the integrity check says " + integrity);
        auto numbers = stored();
        if (!numbers)
            return fail("the file does not open");
        for (int number : reported) {
            if (!numbers->contains(number))
                return fail("write " + std::to_string(number) + " was reported durable and is lost");
        }
        // The allowance grows by one per kill: in round 2 (three kills) with 10 numbers reported,
        // up to 13 stored numbers pass and 14 fails.
        if (numbers->size() > reported.size() + std::size_t(round) + 1)
            return fail(std::to_string(numbers->size() - reported.size()) + " writes are there unreported after " + std::to_string(round + 1) + " kills");
        // The set is ordered, so rbegin is the largest stored number; starting one past it also
        // skips any unreported write that did land. An empty file restarts at 0.
        next = numbers->empty() ? 0 : *numbers->rbegin() + 1;
    }
    outcome.reported = reported.size();
    return outcome;
}

} // namespace QuillTesting
