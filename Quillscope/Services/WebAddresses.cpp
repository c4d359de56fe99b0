/*
 * Builds each fixed web address from MakerWebsiteHost on its first call and keeps it in a
 * function-local static; a text that does not parse or has no scheme fails the check.
 */
#include "Services/WebAddresses.h"

#include "Foundation/Check.h"

#include <string>

namespace Quillscope {

namespace {

Foundation::URL makeURL(const std::string& text)
{
    auto url = Foundation::URL::withString(text);
    QS_CHECK(url && url->scheme(), "A fixed web address does not parse: " + text);
    return *url;
}

} // namespace

const Foundation::URL& privacyPolicyURL()
{
    static const Foundation::URL url = makeURL(std::string("https://") + MakerWebsiteHost + "/privacypolicy");
    return url;
}

const Foundation::URL& termsOfUseURL()
{
    static const Foundation::URL url = makeURL(std::string("https://") + MakerWebsiteHost + "/termsofuse");
    return url;
}

} // namespace Quillscope
