/*
 * Checks that the onboarding flag and other keys read and write through the Defaults wrapper over
 * Foundation::UserDefaults. On a fresh install the flag reads false and its default is registered
 * but not written to the preferences file. A stored value is read back from the file by a new
 * reader. A stored value of the wrong type reads as the key's default.
 */
#include "Services/Defaults.h"

#include "Foundation/Paths.h"
#include "Foundation/UserDefaults.h"

#include "QuillTest.h"

using namespace Quillscope;

namespace {

class DefaultsTest : public QuillTesting::QuillTest { };

TEST_F(DefaultsTest, OnAFreshInstallOnboardingIsNotShownAndTheDefaultIsRegistered)
{
    EXPECT_FALSE(Defaults::get(isOnboardingShown()));
    auto registered = Foundation::UserDefaults::standard().objectForKey("isOnboardingShown");
    ASSERT_TRUE(registered);
    EXPECT_EQ(*registered, Foundation::Value(false));
    // Registering is not storing: another reader of the preferences file sees nothing.
    auto fresh = Foundation::UserDefaults::make(Foundation::UserDefaults::standard().filePath());
    EXPECT_EQ(fresh->objectForKey("isOnboardingShown"), std::nullopt);
}

TEST_F(DefaultsTest, AStoredTrueIsReadOnEveryLaterLaunch)
{
    Defaults::set(isOnboardingShown(), true);
    EXPECT_TRUE(Defaults::get(isOnboardingShown()));
    // A later launch reads the same file afresh.
    auto later = Foundation::UserDefaults::make(Foundation::UserDefaults::standard().filePath());
    EXPECT_EQ(later->objectForKey("isOnboardingShown"), Foundation::Value(true));
}

TEST_F(DefaultsTest, AValueOfAnotherTypeReadsAsTheDefault)
{
    // A string under a boolean key is not converted: get falls back to the key's default, false.
    // The string key below shows the same fallback before anything is stored, then the stored
    // value once set.
    Foundation::UserDefaults::standard().set(Foundation::Value("yes"), "isOnboardingShown");
    EXPECT_FALSE(Defaults::get(isOnboardingShown()));
    DefaultsKey<std::string> name("someText", "fallback");
    EXPECT_EQ(Defaults::get(name), "fallback");
    Defaults::set(name, std::string("stored"));
    EXPECT_EQ(Defaults::get(name), "stored");
}

} // namespace
