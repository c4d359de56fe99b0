// A process killed with SIGKILL while it adds records, again and again: every
// write transaction it reported as committed must be there afterwards, and the
// file must pass SQLite's integrity check.
#include "QuillTest.h"
#include "TestRecords.h"

#include "ObjectStore/Database.h"

#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace ObjectStore;
using namespace ObjectStoreTesting;

namespace {

const bool s_registered = ObjectSchema::registerType<Note>();

constexpr int Rounds = 200;

class CrashSafetyTest : public QuillTesting::QuillTest { };

// Runs in the forked child: adds numbered records from `first` on and writes
// each number to the pipe once its transaction has committed. Never returns.
[[noreturn]] void addUntilKilled(const std::filesystem::path& path, int first, int reportFD)
{
    auto opened = Database::open(configurationAt(path));
    if (!opened)
        _exit(2);
    auto db = opened.value();
    for (int i = first;; ++i) {
        auto note = Note::make(std::to_string(i), i);
        note->blob = Foundation::Data(512 + (i % 7) * 100, std::uint8_t(i));
        if (!db->write([&] { db->add(note); }))
            _exit(3);
        if (write(reportFD, &i, sizeof i) != sizeof i)
            _exit(4);
    }
}

TEST_F(CrashSafetyTest, CommittedRecordsSurviveSigkill)
{
    auto path = home() / "crash.store";
    std::mt19937 random(12345);
    std::set<int> reported;
    int next = 0;
    for (int round = 0; round < Rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            addUntilKilled(path, next, fds[1]);
        }
        close(fds[1]);
        // Let the child commit a random number of records, then kill it mid-stream.
        int wanted = std::uniform_int_distribution<int>(1, 12)(random);
        int value = 0;
        for (int seen = 0; seen < wanted && read(fds[0], &value, sizeof value) == sizeof value; ++seen)
            reported.insert(value);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with status " << WEXITSTATUS(status);
        while (read(fds[0], &value, sizeof value) == sizeof value)
            reported.insert(value);
        close(fds[0]);

        ASSERT_EQ(rawQuery(path, "PRAGMA integrity_check"), "ok") << "round " << round;
        auto db = openStore(path);
        ASSERT_TRUE(db);
        std::set<int> stored;
        for (auto note : db->objects<Note>()) {
            int number = std::stoi(note->text());
            EXPECT_EQ(note->blob()->size(), std::size_t(512 + (number % 7) * 100));
            stored.insert(number);
        }
        for (int number : reported)
            ASSERT_TRUE(stored.contains(number)) << "committed record " << number << " lost in round " << round;
        // At most the one transaction in flight when the kill came may be there unreported.
        ASSERT_LE(stored.size(), reported.size() + round + 1);
        next = stored.empty() ? 0 : *stored.rbegin() + 1;
    }
    EXPECT_GE(reported.size(), std::size_t(Rounds));
}

} // namespace
