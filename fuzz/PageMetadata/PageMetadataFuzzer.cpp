// The link-metadata page parser: a page's title and icon links from its HTML
// head, as any site may write it.
//
// Input: the page's address on the first line, its HTML after. Besides
// crashes it checks that every icon link kept is an http or https URL.
#include "Foundation/Check.h"
#include "Foundation/URL.h"
#include "LinkPresentation/PageMetadataParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using LinkPresentation::PageMetadataParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    auto page = Foundation::URL::withString(input.substr(0, newline));
    std::string_view html = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    if (!page)
        page = Foundation::URL::withString("https://example.com/dir/page.html");

    QS_CHECK(PageMetadataParser::parsedPart(html).size() <= PageMetadataParser::MaximumParsedBytes, "the parsed part is above its limit");
    auto metadata = PageMetadataParser::parse(html, *page);
    for (auto& icon : metadata.iconURLs) {
        auto scheme = icon.lowercasedScheme();
        QS_CHECK(scheme == "http" || scheme == "https", "an icon link that is not http or https");
        QS_CHECK(Foundation::URL::withString(icon.absoluteString()).has_value(), "an icon link that does not parse");
    }
    (void)PageMetadataParser::faviconURL(*page);
    return 0;
}
