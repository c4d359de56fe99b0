/*
 * The function-local static registers the default once, on first call.
 */
#include "Services/Defaults.h"

namespace Quillscope {

const DefaultsKey<bool>& isOnboardingShown()
{
    static const DefaultsKey<bool> key("isOnboardingShown", false);
    return key;
}

} // namespace Quillscope
