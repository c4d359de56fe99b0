/*
 * Reads media time as the main run loop clock's seconds since its epoch.
 */
#include "QuartzCore/CABase.h"

#include "Foundation/RunLoop.h"

namespace QuartzCore {

double CACurrentMediaTime()
{
    return Foundation::RunLoop::main().now().sinceEpoch.count();
}

} // namespace QuartzCore
