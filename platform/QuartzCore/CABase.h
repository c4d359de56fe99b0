// CACurrentMediaTime: the host clock in seconds, as media timing reads it.
//
// It is the main run loop's clock, so under the virtual clock (tests) media
// time moves exactly as the test advances time. Any thread.
#pragma once

namespace QuartzCore {

double CACurrentMediaTime();

} // namespace QuartzCore
