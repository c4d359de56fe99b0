// PageMetadataParser: reads a page's title and icon links from its HTML with
// an HTML5 parser (gumbo). Nothing of the page runs; scripts and styles are
// only text to it.
//
// Only the document's head matters, so the text is cut before the body, at
// MaximumParsedBytes and at MaximumParsedTags tags: the parser's cost grows
// with the square of the nesting depth, and a hostile page must not be able to
// hold a thread for long. Icon links are resolved against the page's address
// (or its <base>), and only http and https links are kept. Any thread.
#pragma once

#include "Foundation/URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LinkPresentation {

struct PageMetadata {
    std::optional<std::string> title;
    // Best first: touch icons, then icons by declared size (largest first,
    // then in document order), then the site's /favicon.ico.
    std::vector<Foundation::URL> iconURLs;
};

class PageMetadataParser {
public:
    static constexpr std::size_t MaximumParsedBytes = 256 * 1024;
    static constexpr std::size_t MaximumParsedTags = 4000;

    static PageMetadata parse(std::string_view html, const Foundation::URL& pageURL);
    // The site's /favicon.ico for a page address, when it is http or https.
    static std::optional<Foundation::URL> faviconURL(const Foundation::URL& pageURL);
    // Whether an address is one the metadata is fetched from and points at:
    // http or https, with a host.
    static bool isWebURL(const Foundation::URL& url);
    // The part of the text that is handed to the parser.
    static std::string_view parsedPart(std::string_view html);
};

} // namespace LinkPresentation
