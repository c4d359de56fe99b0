// Writes made or queued just before the app quits: a child process runs the
// app's main loop headless, writes to each local store while it quits (the
// end of its automation input, the app's usual way out), and the files must
// hold every write when the next process reads them.
#include "QuillTest.h"
#include "SQLiteFile.h"

#include "CoreData/NSEntityDescription.h"
#include "CoreData/NSManagedObjectContext.h"
#include "CoreData/NSPersistentContainer.h"
#include "Foundation/FileData.h"
#include "Foundation/Paths.h"
#include "Foundation/UserDefaults.h"
#include "Services/CacheAPI.h"
#include "Services/CoreDataAccess.h"
#include "Services/DataBaseManager.h"
#include "Services/DataBaseManagerCacheAPI.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationMain.h"
#include "UIKit/UIResponder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillscope;

namespace {

std::shared_ptr<CoreData::NSManagedObject> insertRecord(const std::shared_ptr<CoreData::NSManagedObjectContext>& context, const std::string& key)
{
    auto entity = CoreData::NSEntityDescription::entityForName(CacheAPI::EntityName, *context);
    auto record = CoreData::NSManagedObject::make(entity, context);
    record->setValueForKey(key, "key");
    return record;
}

// Writes to every store while the app quits.
class WriterAtQuit : public UIKit::UIResponder, public UIKit::UIApplicationDelegate {
public:
    static std::shared_ptr<WriterAtQuit> create() { return std::shared_ptr<WriterAtQuit>(new WriterAtQuit); }

    bool didFinishLaunchingWithOptions(UIKit::UIApplication&, const UIKit::LaunchOptions&) override
    {
        auto viewContext = DataBaseManager::shared()->database()->persistentContainer()->viewContext();
        m_background = CoreData::NSManagedObjectContext::make(CoreData::NSManagedObjectContextConcurrencyType::privateQueue);
        m_background->setParentContext(viewContext);
        return true;
    }

    void applicationWillTerminate(UIKit::UIApplication&) override
    {
        auto stack = DataBaseManager::shared()->database();
        // A save queued on the main queue, which no longer runs.
        auto viewContext = stack->persistentContainer()->viewContext();
        viewContext->perform([viewContext] {
            insertRecord(viewContext, "queued on the main queue");
            (void)viewContext->save();
        });
        // The stack's own context, saved on the spot.
        insertRecord(stack->managedObjectContext(), "saved by the stack");
        DataBaseManager::shared()->saveContext();
        DataBaseManagerCacheAPI::create()->save(Foundation::Data { 1, 2, 3 }, "saved by the cache");
        Foundation::UserDefaults::standard().set(Foundation::Value("yes"), "setAtQuit");
        // A save queued on a private queue last: it runs as the process is
        // about to end. (A block of a child holds its parent too, so a block
        // that waited for the quit would hold up the saves above.)
        m_background->perform([background = m_background, viewContext] {
            insertRecord(background, "queued on a private queue");
            if (background->save().ok())
                viewContext->performAndWait([&] { (void)viewContext->save(); });
        });
    }

private:
    WriterAtQuit() = default;
    std::shared_ptr<CoreData::NSManagedObjectContext> m_background;
};

class WritesAtQuitTest : public QuillTesting::QuillTest { };

TEST_F(WritesAtQuitTest, EveryStoreHoldsWhatWasWrittenOrQueuedAsTheAppQuit)
{
    auto errors = home() / "stderr.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Empty input: the automation channel reaches its end at once and quits the app.
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open("/dev/null", O_WRONLY), 1);
        dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        static const UIKit::ClassRegistration<WriterAtQuit, UIKit::UIResponder> registration("WriterAtQuit");
        char program[] = "quillscope", headless[] = "--headless";
        char* argv[] = { program, headless, nullptr };
        UIKit::UIApplicationMain(2, argv, std::nullopt, "WriterAtQuit");
        _exit(100); // not reached: UIApplicationMain ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    auto said = Foundation::readFile(errors);
    std::string text = said ? std::string(said.value().begin(), said.value().end()) : "";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text.find("did not finish"), std::string::npos) << text;

    // Read afresh in this process, which has opened none of the files.
    EXPECT_EQ(QuillTesting::rawQuery(Foundation::Paths::dataDirectory() / "PocketSparkAPI.sqlite",
                  "SELECT group_concat(key, ', ') FROM (SELECT key FROM CacheAPI ORDER BY key)"),
        "queued on a private queue, queued on the main queue, saved by the cache");
    EXPECT_EQ(QuillTesting::rawQuery(Foundation::Paths::documentsDirectory() / "PocketSparkAPI.sqlite", "SELECT key FROM CacheAPI"),
        "saved by the stack");
    auto preferences = Foundation::UserDefaults::make(Foundation::Paths::configDirectory() / "preferences.plist");
    EXPECT_EQ(preferences->stringForKey("setAtQuit"), "yes");
}

} // namespace
