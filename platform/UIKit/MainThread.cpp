#include "UIKit/MainThread.h"

#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"

#include <string>

namespace UIKit {

void requireMainThread(std::string_view entryPoint)
{
    // Asking for the main run loop first makes the calling thread the main
    // thread when nothing has set one up yet (a bare test that makes a view).
    Foundation::RunLoop::main();
    if (!Foundation::RunLoop::isMainThread()) [[unlikely]]
        Foundation::fatalError(std::string(entryPoint) + " must be used from the main thread only");
}

} // namespace UIKit
