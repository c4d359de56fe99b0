#include "Foundation/CharacterSet.h"
#include "Foundation/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

// A family emoji: four people joined by zero-width joiners, one character, 11 UTF-16 units.
const std::string Family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
const std::string Flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // regional indicators D E: one character
const std::string EAcute = "e\xCC\x81";                      // e + combining acute: one character
const std::string GrinningFace = "\xF0\x9F\x98\x80";                 // one scalar outside the BMP: 2 units

TEST(UnicodeText, FullCaseMappingIsLanguageNeutral)
{
    EXPECT_EQ(Foundation::uppercased("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(Foundation::lowercased("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"), "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1");
    EXPECT_EQ(Foundation::lowercased("YouTube"), "youtube");
    EXPECT_EQ(Foundation::lowercased("I"), "i"); // not the Turkish dotless i
    EXPECT_EQ(Foundation::lowercased(""), "");
}

TEST(UnicodeText, CountsUserPerceivedCharactersAndUTF16Units)
{
    struct Case {
        std::string text;
        std::size_t characters, units;
    };
    const Case cases[] = {
        { "", 0, 0 },
        { "abc", 3, 3 },
        { Family, 1, 11 },
        { Flag, 1, 4 },
        { EAcute, 1, 2 },
        { GrinningFace + "a", 2, 3 },
        { "\r\n", 1, 2 },
        { "caf\xC3\xA9", 4, 4 },
    };
    for (auto& c : cases) {
        EXPECT_EQ(Foundation::characterCount(c.text), c.characters) << c.text;
        EXPECT_EQ(Foundation::graphemeClusters(c.text).size(), c.characters) << c.text;
        EXPECT_EQ(Foundation::utf16Length(c.text), c.units) << c.text;
    }
    EXPECT_EQ(Foundation::utf16Length("a\xFF" "b"), 3u); // a bad byte reads as one U+FFFD
}

TEST(UnicodeText, PrefixesNeverEndInsideACharacter)
{
    struct Case {
        std::string text;
        std::size_t units;
        std::string prefix;
    };
    const Case cases[] = {
        { "hello", 3, "hel" },
        { "hello", 5, "hello" },
        { "hello", 9, "hello" },
        { "hello", 0, "" },
        { "a" + GrinningFace + "b", 2, "a" },          // the cut would split a surrogate pair
        { "a" + GrinningFace + "b", 3, "a" + GrinningFace },
        { "x" + Family, 6, "x" },              // inside a joined emoji
        { "x" + Family + "y", 12, "x" + Family },
        { "x" + EAcute, 2, "x" },              // between a letter and its accent
        { Flag + Flag, 6, Flag },
    };
    for (auto& c : cases)
        EXPECT_EQ(Foundation::prefixOfUTF16Length(c.text, c.units), c.prefix) << c.text << " at " << c.units;
}

TEST(UnicodeText, TrimsByCharacterSet)
{
    const auto& newlines = Foundation::CharacterSet::newlines();
    EXPECT_EQ(Foundation::trimmingCharacters("\n\r\xE2\x80\xA8 a\nb \n\xC2\x85", newlines), " a\nb ");
    EXPECT_EQ(Foundation::trimmingCharacters("\n\n", newlines), "");
    auto notAlphanumeric = Foundation::CharacterSet::alphanumerics().inverted();
    EXPECT_EQ(Foundation::trimmingCharacters("#0075FF!", notAlphanumeric), "0075FF");
    EXPECT_EQ(Foundation::trimmingCharacters("  \xD9\xA3x\xC3\xA9.", notAlphanumeric), "\xD9\xA3x\xC3\xA9"); // Arabic-Indic three, é
    EXPECT_EQ(Foundation::trimmingCharacters(" " + EAcute + " ", notAlphanumeric), EAcute); // marks are alphanumeric
}

TEST(UnicodeText, UTF16RoundTrip)
{
    std::string text = "a" + GrinningFace + Family + "\xC3\xA9";
    EXPECT_EQ(Foundation::fromUTF16(Foundation::toUTF16(text)), text);
    EXPECT_EQ(Foundation::toUTF16(text).size(), Foundation::utf16Length(text));
}

} // namespace
