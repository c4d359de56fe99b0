// A process killed with SIGKILL while it saves records, again and again:
// every save it reported as done must be there afterwards, and the file must
// pass SQLite's integrity check.
#include "CoreDataTestSupport.h"

#include "KilledChild.h"
#include "QuillTest.h"

#include <random>
#include <set>
#include <unistd.h>

using namespace CoreData;
using namespace CoreDataTesting;

namespace {

class CoreDataCrashSafetyTest : public QuillTesting::QuillTest { };

// Runs in the forked child: saves numbered records from `first` on, through a
// private child context and its main-queue parent as the key/data cache does,
// and writes each number to the pipe once the parent's save has returned.
[[noreturn]] void saveUntilKilled(const std::filesystem::path& path, int first, int reportFD)
{
    auto parent = openContext(path);
    if (!parent)
        _exit(2);
    auto child = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::privateQueue);
    child->setParentContext(parent);
    for (int i = first;; ++i) {
        bool saved = false;
        child->performAndWait([&] {
            auto entry = insertEntry(child, std::to_string(i), i);
            entry->setValueForKey(Foundation::Data(400 + (i % 5) * 300, std::uint8_t(i)), "data");
            saved = child->save().ok() && parent->save().ok();
        });
        if (!saved)
            _exit(3);
        QuillTesting::report(reportFD, i);
    }
}

TEST_F(CoreDataCrashSafetyTest, SavesReportedDoneSurviveSigkill)
{
    auto path = home() / "crash.sqlite";
    std::mt19937 random(2024);
    std::set<int> reported;
    int next = 0;
    for (int round = 0; round < 20; ++round) {
        int wanted = std::uniform_int_distribution<int>(1, 40)(random);
        auto run = QuillTesting::runAndKill([&](int reportFD) { saveUntilKilled(path, next, reportFD); }, wanted);
        ASSERT_EQ(run.unexpectedEnd, "");
        reported.insert(run.reported.begin(), run.reported.end());

        ASSERT_EQ(rawQuery(path, "PRAGMA integrity_check"), "ok") << "round " << round;
        auto context = openContext(path);
        ASSERT_TRUE(context) << "round " << round;
        std::set<int> stored;
        auto entries = context->fetch(NSFetchRequest("Entry"));
        ASSERT_TRUE(entries.ok());
        for (auto& entry : entries.value()) {
            int number = std::stoi(*entry->valueForKey("key").asString());
            EXPECT_EQ(entry->valueForKey("data").asData()->size(), std::size_t(400 + (number % 5) * 300));
            stored.insert(number);
        }
        for (int number : reported)
            ASSERT_TRUE(stored.count(number)) << "record " << number << " was reported saved and is lost (round " << round << ")";
        next = stored.empty() ? 0 : *stored.rbegin() + 1;
    }
    EXPECT_GT(reported.size(), 20u);
}

} // namespace
