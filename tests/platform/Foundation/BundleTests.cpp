/*
 * Builds a throwaway bundle folder per test and checks how Bundle reads Info.plist, looks up
 * resources and localizes strings from .lproj tables chosen by the language environment variables.
 * The fixture clears those variables first, so the language list starts without German, and a test
 * that sets one must make a new bundle to see it. The strings-file parser is also checked on its
 * own for where it stops on malformed input, and the main bundle for finding the app's resources.
 */
#include "Foundation/Bundle.h"
#include "Foundation/PropertyListSerialization.h"

#include "QuillTest.h"

#include <cstdlib>
#include <fstream>

using namespace Foundation;

namespace {

void writeText(const std::filesystem::path& path, const std::string& text)
{
    // Creates missing .lproj folders first; binary mode writes the text byte for byte.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class BundleTest : public QuillTesting::QuillTest {
protected:
    BundleTest()
    {
        // Cleared so no language from the surrounding environment leaks into any bundle made here.
        for (const char* variable : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
            unsetenv(variable);
        auto root = m_folder.path();
        // The English table mixes a block comment, a line comment, escaped quotes, a \n escape and
        // a \U escape that must decode to é.
        writeText(root / "en.lproj" / "Localizable.strings",
                  "/* Tab titles */\n\"Settings\" = \"Settings\";\n// a line comment\n"
                  "\"Video not found\" = \"Video not found\";\n\"Only in English\" = \"English text\";\n"
                  "\"Escapes\" = \"a \\\"quote\\\"\\nnew line \\U00e9\";\n");
        // German lacks "Only in English", and one entry has no spaces around the equals sign.
        writeText(root / "de.lproj" / "Localizable.strings", "\"Settings\" = \"Einstellungen\";\n\"Video not found\"=\"Video nicht gefunden\";");
        writeText(root / "en.lproj" / "Other.strings", "\"Settings\" = \"Preferences\";");
        writeText(root / "ConfigDefaults.plist", "<plist version=\"1.0\"><dict/></plist>");
        // Only.txt exists only in the German folder, so finding it depends on the preferred
        // language.
        writeText(root / "de.lproj" / "Only.txt", "x");
        EXPECT_TRUE(PropertyListSerialization::write(Value(Value::Dictionary { { "CFBundleVersion", "12" }, { "CFBundleIdentifier", "org.quillscope.app" } }),
                                                     root / "Info.plist"));
    }

    QuillTesting::TemporaryDirectory m_folder;
};

} // namespace

TEST_F(BundleTest, ReadsInfoDictionaryAndFindsResources)
{
    auto bundle = Bundle::make(m_folder.path());
    EXPECT_EQ(*bundle->objectForInfoDictionaryKey("CFBundleVersion")->asString(), "12");
    EXPECT_EQ(bundle->bundleIdentifier(), "org.quillscope.app");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("missing"), nullptr);
    EXPECT_EQ(bundle->path("ConfigDefaults", "plist"), m_folder.path() / "ConfigDefaults.plist");
    // The extension may be given with or without its leading dot.
    EXPECT_EQ(bundle->path("ConfigDefaults", ".plist"), m_folder.path() / "ConfigDefaults.plist");
    EXPECT_EQ(bundle->path("Missing", "plist"), std::nullopt);
    // A name that climbs out with .. is not resolved.
    EXPECT_EQ(bundle->path("../Info", "plist"), std::nullopt);
    EXPECT_EQ(bundle->path("Only", "txt"), std::nullopt); // German is not a preferred language here

    // The new language is seen only by a bundle made after the change.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Bundle::make(m_folder.path())->path("Only", "txt"), m_folder.path() / "de.lproj" / "Only.txt");
}

TEST_F(BundleTest, LocalizesWithLanguageOrderAndEnglishFallback)
{
    auto english = Bundle::make(m_folder.path());
    EXPECT_EQ(english->localizedString("Settings"), "Settings");
    EXPECT_EQ(english->localizedString("Settings", {}, "Other"), "Preferences");
    EXPECT_EQ(english->localizedString("Escapes"), "a \"quote\"\nnew line é");
    EXPECT_EQ(english->localizedString("Not in any table"), "Not in any table");
    EXPECT_EQ(english->localizedString("Not in any table", "Fallback"), "Fallback");

    // fr has no .lproj and is skipped, and de_AT reduces to de, leaving de before the English
    // fallback.
    setenv("LANGUAGE", "fr:de_AT", 1);
    auto german = Bundle::make(m_folder.path());
    EXPECT_EQ(german->preferredLocalizations(), (std::vector<std::string> { "de", "en" }));
    EXPECT_EQ(german->localizedString("Settings"), "Einstellungen");
    EXPECT_EQ(german->localizedString("Video not found"), "Video nicht gefunden");
    // A key missing from the German table falls back to the English one.
    EXPECT_EQ(german->localizedString("Only in English"), "English text");
}

TEST(BundleStringsFile, KeepsEntriesBeforeAMalformedOne)
{
    // a and b are kept, b mapping to itself as a key-only entry. Parsing stops at c, which lacks
    // its semicolon, so the well-formed d after it is lost too.
    auto entries = Bundle::parseStringsFile("\"a\" = \"1\";\n\"b\";\n\"c\" = \"3\"\n\"d\" = \"4\";");
    EXPECT_EQ(entries, (std::map<std::string, std::string> { { "a", "1" }, { "b", "b" } }));
    // An unterminated first quote yields no entries at all.
    EXPECT_TRUE(Bundle::parseStringsFile("\"unterminated = \"x\";").empty());
}

TEST(BundleMain, FindsTheAppResources)
{
    // $QUILLSCOPE_RESOURCES when set, else the source tree's resources.
    EXPECT_TRUE(Bundle::main().path("Info", "plist"));
    EXPECT_TRUE(Bundle::main().objectForInfoDictionaryKey("CFBundleVersion"));
}
