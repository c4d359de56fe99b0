// URL parsing, reference resolution, URLComponents and percent-encoding.
//
// Input: a base URL, a newline, a reference to resolve against it (links in
// pages, redirect locations). Besides crashes it checks what callers rely on:
// a parsed URL keeps its text, what encoding produces decodes back, query
// items survive a round trip (and leave user info and host as written), and
// a resolved URL parses again.
#include "Foundation/Check.h"
#include "Foundation/CharacterSet.h"
#include "Foundation/PercentEncoding.h"
#include "Foundation/URL.h"
#include "Foundation/URLComponents.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace Foundation;

namespace {

void checkPercentEncoding(std::string_view text)
{
    auto decoded = removingPercentEncoding(text);
    if (decoded)
        QS_CHECK(isValidUTF8(*decoded), "decoding gave text that is not UTF-8");
    for (auto* set : { &CharacterSet::urlPathAllowed(), &CharacterSet::urlQueryAllowed(), &CharacterSet::urlHostAllowed() }) {
        auto encoded = addingPercentEncoding(text, *set);
        QS_CHECK(encoded.has_value() == isValidUTF8(text), "encoding refused valid UTF-8 or took invalid UTF-8");
        if (!encoded)
            continue;
        auto back = removingPercentEncoding(*encoded);
        QS_CHECK(back && *back == text, "percent-encoding does not decode back to the text");
    }
}

void checkURL(const URL& url)
{
    QS_CHECK(URL::withString(url.absoluteString()).has_value(), "a URL's own text does not parse");
    (void)url.path();
    (void)url.lastPathComponent();
    (void)url.pathExtension();
    (void)url.isFileURL();
    (void)url.appendingPathComponent("a b/c%");

    URLComponents components(url);
    (void)components.path();
    (void)components.query();
    (void)components.fragment();
    if (auto rebuilt = components.url())
        QS_CHECK(URL::withString(rebuilt->absoluteString()).has_value(), "URLComponents made a URL that does not parse");
    if (auto items = components.queryItems()) {
        // Items that decode to text go back into a query and come out the same.
        bool allEmpty = items->size() == 1 && (*items)[0].name.empty() && !(*items)[0].value;
        if (!allEmpty) {
            URLComponents copy = components;
            copy.setQueryItems(*items);
            QS_CHECK(copy.queryItems() == items, "query items change across a round trip");
            if (auto rebuilt = copy.url())
                QS_CHECK(rebuilt->user() == url.user() && rebuilt->password() == url.password() && rebuilt->host() == url.host(),
                         "a new query changed the user info or the host");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    std::string_view base = input.substr(0, newline);
    std::string_view reference = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    checkPercentEncoding(input);
    auto baseURL = URL::withString(base);
    if (baseURL) {
        QS_CHECK(baseURL->absoluteString() == base, "a parsed URL does not keep its text");
        checkURL(*baseURL);
        if (auto resolved = baseURL->resolving(reference))
            checkURL(*resolved);
    }
    if (auto referenceURL = URL::withString(reference))
        checkURL(*referenceURL);
    return 0;
}
