/*
 * Implements the header's text helpers as free functions over UTF-8 string views. Each call is
 * independent: regular expressions and the link detector are built on each call and then dropped,
 * and no state is shared between calls. Truncation counts UTF-16 units and the length tests count
 * user-perceived characters, both through the Foundation Unicode helpers.
 */
#include "Services/String+SparkExtensions.h"

#include "Foundation/Console.h"
#include "Foundation/NSDataDetector.h"
#include "Foundation/NSRegularExpression.h"
#include "Foundation/UnicodeText.h"

namespace Quillscope {

namespace {

// Anchored at both ends, so the whole text must be one address; each domain label is 1 to 63
// letters, digits or hyphens, starting and ending with a letter or digit, and the dotted group may
// occur zero times, so "a@b" passes.
constexpr const char* EmailPattern =
    "^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
    "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$";

// A text in the quoted form Swift's debugDescription prints.
std::string quotedDebugForm(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

std::optional<Foundation::URL> url(std::string_view text)
{
    return Foundation::URL::withString(text);
}

void log(std::string_view text, std::string_view tag)
{
    if (tag.empty())
        Foundation::print(text);
    else
        Foundation::print("[" + std::string(tag) + "] " + std::string(text));
}

std::string truncated(std::string_view text, std::size_t length)
{
    // Example: with length 4, a 4-unit text is not shorter and takes the prefix path, which
    // returns all of it; a 6-unit text is cut at the last whole character within 4 units.
    if (Foundation::utf16Length(text) < length)
        return std::string(text);
    return std::string(Foundation::prefixOfUTF16Length(text, length));
}

bool isNotEmpty(std::string_view text)
{
    return !text.empty();
}

bool containsMatch(std::string_view text, std::string_view pattern)
{
    auto expression = Foundation::NSRegularExpression::make(std::string(pattern));
    if (!expression)
        return false;
    // Only the first match is sought, since the result reports presence alone.
    return expression.value()->firstMatch(text, Foundation::wholeRange(text)).has_value();
}

std::string singleLine(std::string_view text)
{
    // Trimming comes first, so edge line feeds vanish rather than becoming spaces: "\na\nb\n"
    // becomes "a b".
    std::string line(Foundation::trimmingCharacters(text, Foundation::CharacterSet::newlines()));
    for (char& c : line) {
        if (c == '\n')
            c = ' ';
    }
    return line;
}

bool isValidEmail(std::string_view text)
{
    auto expression = Foundation::NSRegularExpression::make(EmailPattern, Foundation::NSRegularExpression::Options::caseInsensitive);
    // The pattern is a fixed constant, so a compile failure stops the process instead of reporting
    // every address as invalid.
    if (!expression)
        Foundation::fatalError("Quillscope/String+SparkExtensions:51: the e-mail address pattern does not compile");
    return expression.value()->firstMatch(text, Foundation::wholeRange(text)).has_value();
}

bool hasMoreThanFiveCharacters(std::string_view text)
{
    return Foundation::characterCount(text) > 5;
}

bool hasMoreThanOneCharacter(std::string_view text)
{
    return Foundation::characterCount(text) > 1;
}

std::vector<Foundation::URL> extractedLinks(std::string_view text)
{
    auto detector = Foundation::NSDataDetector::make(Foundation::NSDataDetector::CheckingType::link);
    if (!detector) {
        // A detector that cannot be built is reported on the console and gives an empty list
        // rather than an error.
        Foundation::print(quotedDebugForm(detector.error().localizedDescription()));
        return {};
    }
    std::vector<Foundation::URL> links;
    for (auto& match : detector.value()->matches(text, Foundation::wholeRange(text))) {
        if (!match.url)
            continue;
        const std::string& address = match.url->absoluteString();
        auto lastHTTP = address.rfind("http");
        std::string fromLastHTTP = "http" + (lastHTTP == std::string::npos ? address : address.substr(lastHTTP + 4));
        if (auto link = Foundation::URL::withString(fromLastHTTP))
            links.push_back(*link);
    }
    return links;
}

} // namespace Quillscope
