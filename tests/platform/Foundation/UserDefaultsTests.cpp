/*
 * Checks the preference store returned by UserDefaults::standard() or make(file). It covers typed
 * reads that fall back to registered defaults and convert between strings and numbers, removal,
 * and the property list written to disk. It also checks that a write from a child process is read
 * by the parent, that a file that cannot be read is set aside, and that a value a property list
 * cannot hold ends the process. Every test runs in the fixture, whose home() holds the config
 * folder where the file is kept.
 */
#include "Foundation/PropertyListSerialization.h"
#include "Foundation/UserDefaults.h"

#include "QuillTest.h"

#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Foundation;

namespace {

class UserDefaultsTest : public QuillTesting::QuillTest { };

// Names are sorted so the checks below are stable: "preferences.plist" is a prefix of the kept
// copy's name and so always sorts first.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST_F(UserDefaultsTest, TypedReadsFallBackToRegisteredDefaults)
{
    auto& defaults = UserDefaults::standard();
    // Registered values answer reads while no value is set, but they are never stored in the file.
    defaults.registerDefaults({ { "isOnboardingShown", false }, { "reviewCount", 3 }, { "ratio", 0.5 } });
    EXPECT_FALSE(defaults.boolForKey("isOnboardingShown"));
    EXPECT_EQ(defaults.integerForKey("reviewCount"), 3);
    EXPECT_EQ(defaults.doubleForKey("ratio"), 0.5);
    // A missing key reads as 0 through integerForKey and as nullopt through stringForKey.
    EXPECT_EQ(defaults.integerForKey("absent"), 0);
    EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);

    defaults.set(true, "isOnboardingShown");
    defaults.set("7", "lastReviewAppVersion");
    defaults.set(Data { 1, 2 }, "blob");
    EXPECT_TRUE(defaults.boolForKey("isOnboardingShown"));
    EXPECT_EQ(defaults.stringForKey("lastReviewAppVersion"), "7");
    // Typed reads convert: the string "7" reads as the integer 7, and the registered integer 3
    // reads as the string "3".
    EXPECT_EQ(defaults.integerForKey("lastReviewAppVersion"), 7);
    EXPECT_EQ(defaults.stringForKey("reviewCount"), "3");
    EXPECT_EQ(defaults.dataForKey("blob"), (Data { 1, 2 }));

    // After removal, the registered value shows through again.
    defaults.removeObjectForKey("isOnboardingShown");
    EXPECT_FALSE(defaults.boolForKey("isOnboardingShown")); // the registered default again
    // Setting an empty Value removes the key, as removeObjectForKey does.
    defaults.set(Value(), "blob");
    EXPECT_EQ(defaults.objectForKey("blob"), std::nullopt);

    // Registered defaults are never written to the file.
    auto stored = PropertyListSerialization::propertyListFromFile(defaults.filePath());
    ASSERT_TRUE(stored);
    // Only the one key still set remains in the file: the flag and the blob were removed, and
    // reviewCount and ratio were only registered.
    EXPECT_EQ(stored.value(), Value(Value::Dictionary { { "lastReviewAppVersion", "7" } }));
    EXPECT_EQ(defaults.filePath().parent_path(), home() / "config");
}

TEST_F(UserDefaultsTest, APreferenceWrittenByOneProcessIsReadByTheNext)
{
    // The child writes through its own standard() and leaves by _exit, which runs no exit
    // handlers. The parent can therefore read the values only if they are in the file by the time
    // the child exits.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefaults::standard().set(true, "isOnboardingShown");
        UserDefaults::standard().set(5, "reviewCount");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(UserDefaults::standard().boolForKey("isOnboardingShown"));
    EXPECT_EQ(UserDefaults::standard().integerForKey("reviewCount"), 5);
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndTheAppStartsEmpty)
{
    auto file = home() / "config" / "preferences.plist";
    std::filesystem::create_directories(file.parent_path());
    // There are two damaged forms: XML cut off in the middle of a key, and a complete property
    // list whose root is an array instead of a dictionary. The folder is emptied before each one.
    for (std::string damaged : { std::string("<?xml version=\"1.0\"?><plist><dict><key>isOnboard"),
                                 std::string("<plist version=\"1.0\"><array><true/></array></plist>") }) {
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << damaged;

        testing::internal::CaptureStderr();
        // make reports the damage on stderr, which is captured to check its wording, and starts
        // with no values.
        auto defaults = UserDefaults::make(file);
        std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(defaults->objectForKey("isOnboardingShown"), std::nullopt);
        EXPECT_NE(said.find("could not be read"), std::string::npos) << said;
        EXPECT_NE(said.find("kept it as"), std::string::npos) << said;

        // The first write then leaves two files: a new preferences.plist, and the damaged one
        // under a name starting "preferences.plist.damaged-", byte for byte as it was. A fresh
        // store on the same file then reads the new value.
        defaults->set(true, "isOnboardingShown");
        auto files = filesIn(file.parent_path());
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], "preferences.plist");
        EXPECT_TRUE(files[1].string().starts_with("preferences.plist.damaged-")) << files[1];
        std::ifstream kept(file.parent_path() / files[1]);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
        EXPECT_TRUE(UserDefaults::make(file)->boolForKey("isOnboardingShown"));
    }
}

TEST_F(UserDefaultsTest, RefusesValuesAPropertyListCannotHold)
{
    // An array holding an empty Value cannot be stored; set ends the process with a message naming
    // the key.
    EXPECT_DEATH(UserDefaults::standard().set(Value(Value::Array { Value() }), "bad"), "non-property-list value for key bad");
}
