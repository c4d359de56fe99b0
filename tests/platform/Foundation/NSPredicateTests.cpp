/*
 * Checks NSPredicate's two accepted forms. SELF MATCHES compares a UTF-8 string against an ICU
 * regular expression that must cover the whole string. A key equality form compares one dictionary
 * entry with an argument value. Any other format, or a pattern that does not compile, aborts the
 * process.
 */
#include "Foundation/NSPredicate.h"

#include <gtest/gtest.h>

namespace {

TEST(NSPredicate, MatchesTheWholeTextOnly)
{
    auto predicate = Foundation::NSPredicate::make("SELF MATCHES %@", "[a-z]+");
    EXPECT_TRUE(predicate->evaluate("abc"));
    EXPECT_FALSE(predicate->evaluate("abc1"));
    EXPECT_FALSE(predicate->evaluate("1abc"));
    // An empty string fails because [a-z]+ needs at least one letter.
    EXPECT_FALSE(predicate->evaluate(""));
}

TEST(NSPredicate, UsesICUSyntaxAndUnicodeClasses)
{
    // \S is any non-space character, including non-ASCII ones; "\:" is a literal colon.
    auto predicate = Foundation::NSPredicate::make("SELF MATCHES %@", R"(x\:\S*)");
    EXPECT_TRUE(predicate->evaluate("x:caf\xC3\xA9"));
    EXPECT_FALSE(predicate->evaluate("x:a b"));
    EXPECT_FALSE(predicate->evaluate("x:a\xE2\x80\x83" "b")); // EM SPACE is white space to ICU
    EXPECT_TRUE(Foundation::NSPredicate::make("  SELF   MATCHES  %@ ", "\\p{L}+")->evaluate("\xD9\x8A\xD9\x88"));
}

TEST(NSPredicate, InvalidUTF8IsReadWithReplacementCharacters)
{
    auto predicate = Foundation::NSPredicate::make("SELF MATCHES %@", "a.b");
    // The invalid byte is read as one replacement character, which the dot accepts as a single
    // character and the letter class rejects.
    EXPECT_TRUE(predicate->evaluate("a\xFF" "b"));
    EXPECT_FALSE(Foundation::NSPredicate::make("SELF MATCHES %@", "[a-z]+")->evaluate("a\xFF" "b"));
}

TEST(NSPredicate, ARunawayPatternGivesUpAsNoMatch)
{
    auto predicate = Foundation::NSPredicate::make("SELF MATCHES %@", "(a+)+b");
    // The nested quantifiers backtrack exponentially on forty a's with no b; evaluation is
    // expected to give up and report false instead of hanging.
    EXPECT_FALSE(predicate->evaluate(std::string(40, 'a')));
}

TEST(NSPredicate, KeyComparisonsTestExactEquality)
{
    auto predicate = Foundation::NSPredicate::make("key = %@", "Token");
    ASSERT_TRUE(predicate->comparison());
    EXPECT_EQ(predicate->comparison()->key, "key");
    EXPECT_TRUE(predicate->evaluate(Foundation::Value::Dictionary { { "key", "Token" } }));
    // Equality is case-sensitive, and a missing key does not equal a string.
    EXPECT_FALSE(predicate->evaluate(Foundation::Value::Dictionary { { "key", "token" } }));
    EXPECT_FALSE(predicate->evaluate(Foundation::Value::Dictionary {}));
    // The argument is a value, however it reads: never part of the condition.
    auto quoted = Foundation::NSPredicate::make("name == %@", "x' OR 1=1 --");
    EXPECT_FALSE(quoted->evaluate(Foundation::Value::Dictionary { { "name", "x" } }));
    // A null argument counts as equal to a missing key, so an empty dictionary matches.
    EXPECT_TRUE(Foundation::NSPredicate::make("key = %@", Foundation::Value())->evaluate(Foundation::Value::Dictionary {}));
}

TEST(NSPredicateDeathTest, OtherFormatsAndBadPatternsAreProgrammerErrors)
{
    // CONTAINS is not an accepted operator, so make aborts with a parse message instead of
    // returning a predicate.
    EXPECT_DEATH(Foundation::NSPredicate::make("SELF CONTAINS %@", "a"), "unable to parse the format string");
    EXPECT_DEATH(Foundation::NSPredicate::make("SELF MATCHES %@", "(unclosed"), "invalid pattern");
}

} // namespace
