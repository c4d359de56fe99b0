/*
 * Tests that Foundation::Paths::temporaryDirectory returns a folder owned by the effective user
 * with mode exactly 0700. Without QUILLSCOPE_HOME, the folder sits directly inside a shared,
 * sticky TMPDIR. It takes the name "quillscope-" plus the uid, or another name in the same folder
 * when that name is held by a link or a file. With the fixture's QUILLSCOPE_HOME it is that home's
 * tmp. A second test runs an environment-changing fixture three times and checks that every
 * variable it touched comes back as it was.
 */
#include "Foundation/Paths.h"

#include "QuillTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Fixture whose helper builds a shared folder under the test's own home() and points TMPDIR at it,
// so each case starts from a fresh parent.
class TemporaryDirectoryTest : public QuillTesting::QuillTest {
protected:
    // A shared temporary folder like /tmp (anyone may write, sticky), with no
    // QUILLSCOPE_HOME, as for a user's own launch.
    fs::path sharedFolder(const std::string& name)
    {
        // Kept under home() so the folder goes away with the test's home.
        auto folder = home() / name;
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 01777);
        ::unsetenv("QUILLSCOPE_HOME");
        ::setenv("TMPDIR", folder.c_str(), 1);
        return folder;
    }
};

::testing::AssertionResult onlyThisUserCanEnter(const fs::path& folder)
{
    struct stat status {};
    // lstat rather than stat, so a symlink is seen as itself and fails the S_ISDIR check instead
    // of being followed to its target.
    if (::lstat(folder.c_str(), &status) != 0)
        return ::testing::AssertionFailure() << folder << " is not there";
    if (!S_ISDIR(status.st_mode))
        return ::testing::AssertionFailure() << folder << " is not a real folder";
    // Masks all permission bits, including setuid, setgid and sticky, so 0755 or 01700 both fail;
    // a directory with mode 040700 masks to 0700 and passes.
    if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700)
        return ::testing::AssertionFailure() << folder << " has mode " << std::oct << (status.st_mode & 07777) << " and owner " << std::dec
                                             << status.st_uid;
    return ::testing::AssertionSuccess();
}

TEST_F(TemporaryDirectoryTest, IsAFolderOnlyThisUserCanEnterNeverTheSharedOne)
{
    // Expected first choice of name, for example "quillscope-1000" for uid 1000.
    const std::string ownName = "quillscope-" + std::to_string(::geteuid());
    struct Case {
        const char* name;
        std::function<void(const fs::path& ownFolder)> before;
        // Whether the result must be exactly shared/ownName; false where that name is taken by
        // something other than a folder.
        bool usesOwnName;
    } cases[] = {
        { "nothing there yet", [](const fs::path&) { }, true },
        { "this user's folder, left open to others",
            [](const fs::path& folder) {
                // The result must still be this path and pass the 0700 check, so an existing own
                // folder has to be tightened rather than used as found.
                fs::create_directory(folder);
                ::chmod(folder.c_str(), 0755);
            },
            true },
        { "a link planted in its place",
            [&](const fs::path& folder) {
                fs::create_directory(home() / "planted");
                // The link sits at the own name and points to "planted"; the last check confirms
                // nothing was created through it.
                fs::create_directory_symlink(home() / "planted", folder);
            },
            false },
        { "a file in its place", [](const fs::path& folder) { std::ofstream(folder) << "x"; }, false },
    };
    int round = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered names give each case a new TMPDIR, so no case sees an earlier case's folder.
        auto shared = sharedFolder("shared-" + std::to_string(round++));
        c.before(shared / ownName);
        auto folder = Foundation::Paths::temporaryDirectory();
        // The folder is always made directly inside the shared folder, never somewhere else.
        EXPECT_EQ(folder.parent_path(), shared);
        EXPECT_TRUE(onlyThisUserCanEnter(folder));
        EXPECT_EQ(folder == shared / ownName, c.usesOwnName) << folder;
        // A second call in the same round returns the identical path.
        EXPECT_EQ(Foundation::Paths::temporaryDirectory(), folder) << "the same folder for the whole process";
    }
    EXPECT_TRUE(fs::is_empty(home() / "planted")) << "nothing is put where the link points";
}

TEST_F(TemporaryDirectoryTest, BelowQuillscopeHomeItIsPrivateToo)
{
    // Here the fixture's own environment is kept, so the folder is home()/tmp and gets the same
    // ownership and mode check.
    EXPECT_EQ(Foundation::Paths::temporaryDirectory(), home() / "tmp");
    EXPECT_TRUE(onlyThisUserCanEnter(home() / "tmp"));
}

// A test that points TMPDIR and HOME into its own home (removed when it ends)
// leaves the next test of the same process the environment it found: with
// TMPDIR left behind, the next fixture could not even make its home.
class ChangesTheEnvironment : public QuillTesting::QuillTest {
public:
    // Called directly rather than by the runner; the test below relies on QuillTest restoring
    // these variables when the probe is destroyed.
    void TestBody() override
    {
        ::setenv("TMPDIR", (home() / "tmp").c_str(), 1);
        ::setenv("HOME", (home() / "user").c_str(), 1);
        ::unsetenv("QUILLSCOPE_TEST_KEPT");
        ::setenv("QUILLSCOPE_TEST_ADDED", "1", 1);
        ::setenv("QUILLSCOPE_TEST_HOME", home().c_str(), 1);
        ::unsetenv("QUILLSCOPE_HOME");
    }
};

TEST(QuillTestEnvironment, ATestThatChangesTheEnvironmentLeavesItAsItFoundIt)
{
    // Maps an unset variable to nullopt, so "unset" and "set to empty" can be told apart.
    auto value = [](const char* name) -> std::optional<std::string> {
        const char* text = std::getenv(name);
        return text ? std::optional<std::string>(text) : std::nullopt;
    };
    ::setenv("QUILLSCOPE_TEST_KEPT", "kept", 1);
    auto tmpdir = value("TMPDIR");
    auto userHome = value("HOME");
    std::string lastHome;
    // Each probe is built, run and destroyed in turn; lastHome keeps the home of the final one.
    for (int test = 0; test < 3; ++test) {
        ChangesTheEnvironment probe;
        probe.TestBody();
        lastHome = value("QUILLSCOPE_TEST_HOME").value_or("");
    }
    EXPECT_EQ(value("TMPDIR"), tmpdir);
    EXPECT_EQ(value("HOME"), userHome);
    // Never left unset or pointing at the user's own folders.
    EXPECT_EQ(value("QUILLSCOPE_HOME"), lastHome);
    EXPECT_EQ(value("QUILLSCOPE_TEST_KEPT"), "kept");
    // A variable the probe added must be removed entirely, not left set.
    EXPECT_EQ(value("QUILLSCOPE_TEST_ADDED"), std::nullopt);
    ::unsetenv("QUILLSCOPE_TEST_KEPT");
    std::error_code error;
    // The restored TMPDIR must name an existing folder; the error_code overload reports failure in
    // error instead of throwing.
    EXPECT_TRUE(fs::is_directory(fs::temp_directory_path(error))) << error.message();
}

} // namespace
