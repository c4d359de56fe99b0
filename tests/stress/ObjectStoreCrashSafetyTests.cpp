// A process killed with SIGKILL while it adds records, again and again: every
// write transaction it reported as committed must be there afterwards, and the
// file must pass SQLite's integrity check.
#include "KilledChild.h"
#include "QuillTest.h"
#include "TestRecords.h"

#include "ObjectStore/Database.h"

#include <set>
#include <unistd.h>

using namespace ObjectStore;
using namespace ObjectStoreTesting;

namespace {

const bool s_registered = ObjectSchema::registerType<Note>();

constexpr int CrashRounds = 200;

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
    auto stored = [&]() -> std::optional<std::set<int>> {
        auto db = openStore(path);
        if (!db)
            return std::nullopt;
        std::set<int> numbers;
        for (auto note : db->objects<Note>()) {
            int number = std::stoi(note->text());
            EXPECT_EQ(note->blob()->size(), std::size_t(512 + (number % 7) * 100));
            numbers.insert(number);
        }
        return numbers;
    };
    auto outcome = QuillTesting::killInRounds({ path, CrashRounds, 12, 12345 },
        [&](int first, int reportFD) { addUntilKilled(path, first, reportFD); }, stored);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_GE(outcome.reported, std::size_t(CrashRounds));
}

} // namespace
