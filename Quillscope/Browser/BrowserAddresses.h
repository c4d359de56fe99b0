// The browser's address settings: the video site's start page and address,
// the web-search prefix and the fallback page, the video site's names that
// lead to its address, and the pattern a typed address must match.
//
// The video site's short-link host name ("youtu", as in youtu.be) is also
// listed in the video-detector script (Resources/VideoDetector.js), which is
// injected as it stands; a test keeps the two in step.
#pragma once

#include <array>
#include <string_view>

namespace Quillscope::BrowserAddresses {

// The video site's bare domain (11 characters) and its address.
inline constexpr std::string_view videoSiteDomain = "youtube.com";
inline constexpr std::string_view videoSiteAddress = "https://youtube.com";
// Where a browser screen starts when it is given no text.
inline constexpr std::string_view startPage = "https://www.youtube.com/";
// Followed directly by the search words ("+" between them).
inline constexpr std::string_view webSearchPrefix = "https://www.google.com/search?q=";
// Loaded when an address cannot be percent-encoded.
inline constexpr std::string_view fallbackPage = "https://www.google.com";
inline constexpr std::string_view videoSiteShortLinkHost = "youtu";

// Ways of writing the video site's name, compared with the text in lower case.
inline constexpr std::array<std::string_view, 6> videoSiteAliases = {
    "youtube",
    "\xD9\x8A\xD9\x88\xD8\xAA\xD9\x8A\xD9\x88\xD8\xA8", // the name in Arabic script, U+064A U+0648 U+062A U+064A U+0648 U+0628
    "you tube",
    videoSiteDomain,
    "youtub",
    "yotube",
};

// An ICU regular expression that a typed address must match as a whole.
inline constexpr std::string_view addressPattern = R"(^((ht|f)tp(s?))\://([0-9a-zA-Z\-]+\.)+[a-zA-Z]{2,6}(\:[0-9]+)?(/\S*)?$)";

} // namespace Quillscope::BrowserAddresses
