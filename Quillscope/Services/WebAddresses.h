// The fixed addresses of pages on the maker's web site.
//
// Each URL is made once, at its first use (also when first used from several
// threads at a time), and never changes.
#pragma once

#include "Foundation/URL.h"

namespace Quillscope {

// The host of the maker's web site, the one place it is set.
inline constexpr const char* MakerWebsiteHost = "quillscope.app";

// https://<host>/privacypolicy
const Foundation::URL& privacyPolicyURL();
// https://<host>/termsofuse
const Foundation::URL& termsOfUseURL();

} // namespace Quillscope
