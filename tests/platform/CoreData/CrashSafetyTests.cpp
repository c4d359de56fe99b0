// A process killed with SIGKILL while it saves records, again and again:
// every save it reported as done must be there afterwards, and the file must
// pass SQLite's integrity check.
#include "CoreDataTestSupport.h"

#include "KilledChild.h"
#include "QuillTest.h"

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
    auto stored = [&]() -> std::optional<std::set<int>> {
        auto context = openContext(path);
        if (!context)
            return std::nullopt;
        auto entries = context->fetch(NSFetchRequest("Entry"));
        if (!entries.ok())
            return std::nullopt;
        std::set<int> numbers;
        for (auto& entry : entries.value()) {
            int number = std::stoi(*entry->valueForKey("key").asString());
            EXPECT_EQ(entry->valueForKey("data").asData()->size(), std::size_t(400 + (number % 5) * 300));
            numbers.insert(number);
        }
        return numbers;
    };
    auto outcome = QuillTesting::killInRounds({ path, 20, 40, 2024 },
        [&](int first, int reportFD) { saveUntilKilled(path, first, reportFD); }, stored);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_GT(outcome.reported, 20u);
}

} // namespace
