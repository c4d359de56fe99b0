// A process killed with SIGKILL while it adds records, again and again: every
// write transaction it reported as committed must be there afterwards, and the
// file must pass SQLite's integrity check.
#include "KilledChild.h"
#include "QuillTest.h"
#include "TestRecords.h"

#include "ObjectStore/Database.h"

#include <random>
#include <set>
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
        QuillTesting::report(reportFD, i);
    }
}

TEST_F(CrashSafetyTest, CommittedRecordsSurviveSigkill)
{
    auto path = home() / "crash.store";
    std::mt19937 random(12345);
    std::set<int> reported;
    int next = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Let the child commit a random number of records, then kill it mid-stream.
        int wanted = std::uniform_int_distribution<int>(1, 12)(random);
        auto run = QuillTesting::runAndKill([&](int reportFD) { addUntilKilled(path, next, reportFD); }, wanted);
        ASSERT_EQ(run.unexpectedEnd, "");
        reported.insert(run.reported.begin(), run.reported.end());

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
