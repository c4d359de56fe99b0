/*
 * Checks what the page metadata parser pulls out of HTML and how an item provider hands over
 * registered data. Two helpers run PageMetadataParser::parse on a string against a base URL and
 * keep either the resolved icon URLs or the title. The tests cover icon order, repeated links, the
 * favicon fallback, title cleanup, and the cut-down part of the input that gets parsed. The last
 * test registers a PNG loader on an NSItemProvider, then loads it once by a conforming type and
 * once by a type with no registration.
 */
#include "QuillTest.h"

#include "LinkPresentation/NSItemProvider.h"
#include "LinkPresentation/PageMetadataParser.h"

#include <future>

using namespace LinkPresentation;

namespace {

// The default page sits in /dir/, so a relative href such as a32.png resolves to /dir/a32.png,
// while a rooted one such as /a16.png stays at the host root.
std::vector<std::string> iconsOf(std::string_view html, const char* page = "https://example.com/dir/page.html")
{
    std::vector<std::string> out;
    for (auto& url : PageMetadataParser::parse(html, *Foundation::URL::withString(page)).iconURLs)
        out.push_back(url.absoluteString());
    return out;
}

std::optional<std::string> titleOf(std::string_view html)
{
    return PageMetadataParser::parse(html, *Foundation::URL::withString("https://example.com/")).title;
}

TEST(PageMetadataParserTest, IconsBestFirstWithTheFaviconLast)
{
    // The expected list puts the apple-touch-icon first, then a32, then a16 once (its second,
    // unsized link is not repeated), then the sizes="any" SVG, and favicon.ico last. The
    // stylesheet, the link with no href and the link with no rel add nothing, and rel="ICON" still
    // counts.
    EXPECT_EQ(iconsOf(R"(
        <link rel="icon" href="/a16.png" sizes="16x16">
        <link rel="ICON" href="a32.png" sizes="16x16 32x32">
        <link rel="apple-touch-icon" href="/touch.png">
        <link rel="alternate icon" href="/svg.svg" sizes="any">
        <link rel="stylesheet" href="/style.css">
        <link rel="icon" href="/a16.png">
        <link rel="icon">
        <link href="/no-rel.png">)"),
        (std::vector<std::string> { "https://example.com/touch.png", "https://example.com/dir/a32.png", "https://example.com/a16.png",
            "https://example.com/svg.svg", "https://example.com/favicon.ico" }));
    // With no icon links, only /favicon.ico is listed, at the page's origin: scheme, host and port
    // are kept, and the path and query are dropped.
    EXPECT_EQ(iconsOf("<p>plain</p>", "http://127.0.0.1:8080/x/y?z"), (std::vector<std::string> { "http://127.0.0.1:8080/favicon.ico" }));
    // A page that names the favicon itself lists it once.
    EXPECT_EQ(iconsOf(R"(<link rel="shortcut icon" href="/favicon.ico">)"), (std::vector<std::string> { "https://example.com/favicon.ico" }));
    // Links after the head has ended are not looked at.
    EXPECT_EQ(iconsOf(R"(<head></head><BODY class=x><link rel="icon" href="/late.png">)"),
        (std::vector<std::string> { "https://example.com/favicon.ico" }));
}

TEST(PageMetadataParserTest, Titles)
{
    // Runs of spaces, tabs and newlines become one space, and both ends are trimmed.
    EXPECT_EQ(titleOf("<title>\n  Hello \t  World </title>"), "Hello World");
    // Entities are decoded, and only the first title element counts.
    EXPECT_EQ(titleOf("<title>A &amp; B</title><title>second</title>"), "A & B");
    // An empty title element falls back to the og:title content, which is trimmed the same way.
    EXPECT_EQ(titleOf(R"(<meta property="og:title" content=" From OG "><title></title>)"), "From OG");
    // Without any title the result is nullopt, not an empty string.
    EXPECT_EQ(titleOf("<p>no title</p>"), std::nullopt);
    // The title's contents are kept as text and are not parsed as markup.
    EXPECT_EQ(titleOf("<title><script>alert(1)</script></title>"), "<script>alert(1)</script>");
}

TEST(PageMetadataParserTest, OnlyTheHeadAndABoundedPartIsParsed)
{
    // The part stops where the body tag begins.
    EXPECT_EQ(PageMetadataParser::parsedPart("<head><title>t</title></head><body><div>"), "<head><title>t</title></head>");
    // A tag whose name only starts with "body" does not end the part.
    EXPECT_EQ(PageMetadataParser::parsedPart("<bodyguard>x</bodyguard>"), "<bodyguard>x</bodyguard>");
    std::string many;
    for (std::size_t i = 0; i < PageMetadataParser::MaximumParsedTags + 10; ++i)
        many += "<i>";
    // Each "<i>" is 3 bytes, so a cap of MaximumParsedTags tags leaves MaximumParsedTags * 3
    // bytes.
    EXPECT_EQ(PageMetadataParser::parsedPart(many).size(), PageMetadataParser::MaximumParsedTags * 3);
    std::string big(PageMetadataParser::MaximumParsedBytes * 2, 'x');
    // Input with no tags at all is cut at MaximumParsedBytes.
    EXPECT_EQ(PageMetadataParser::parsedPart(big).size(), PageMetadataParser::MaximumParsedBytes);
}

TEST(NSItemProviderTest, LoadsAConformingRepresentationOffTheCallersThread)
{
    auto provider = NSItemProvider::create();
    auto caller = std::this_thread::get_id();
    // The loader must run on a thread other than the test's. It answers twice so the test can
    // check that only the first answer is passed on.
    provider->registerDataRepresentation(UniformTypeIdentifiers::UTType::png(), [caller](NSItemProvider::DataCompletion done) {
        EXPECT_NE(std::this_thread::get_id(), caller);
        done(Foundation::Data { 1, 2 }, std::nullopt);
        done(Foundation::Data { 3 }, std::nullopt); // a second answer is dropped
    });
    // A PNG registration satisfies a request for image because png conforms to image.
    EXPECT_TRUE(provider->hasItemConformingTo(UniformTypeIdentifiers::UTType::image()));
    EXPECT_EQ(provider->registeredTypeIdentifiers(), std::vector<std::string> { "public.png" });

    std::promise<std::optional<Foundation::Data>> loaded;
    // std::promise::set_value throws if called twice, so the test passing also shows that the
    // second answer was never forwarded.
    provider->loadDataRepresentation(UniformTypeIdentifiers::UTType::image(), [&](auto data, auto) { loaded.set_value(data); });
    EXPECT_EQ(loaded.get_future().get(), (Foundation::Data { 1, 2 }));

    std::promise<std::optional<Foundation::Error>> refused;
    // Nothing registered conforms to html, so the completion gets only an error, with the
    // provider's domain and item-unavailable code.
    provider->loadDataRepresentation(UniformTypeIdentifiers::UTType::html(), [&](auto, auto error) { refused.set_value(error); });
    auto error = refused.get_future().get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, NSItemProviderErrorDomain);
    EXPECT_EQ(error->code, NSItemProviderItemUnavailableError);
}

} // namespace
