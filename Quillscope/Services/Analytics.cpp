/*
 * Hands out one process-wide instance, created on first call and never destroyed.
 */
#include "Services/Analytics.h"

namespace Quillscope {

Analytics& Analytics::shared()
{
    static Analytics* instance = new Analytics;
    return *instance;
}

void Analytics::logEvent(const std::string&, const std::optional<Foundation::Value::Dictionary>&)
{
}

} // namespace Quillscope
