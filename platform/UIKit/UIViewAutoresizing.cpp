/*
 * Computes a view's new frame after its superview resizes, one axis at a time: autoresizedFrame
 * reads the mask's three flags for each axis and passes them to resizeAxis, which moves the origin
 * and changes the size in place.
 */
#include "UIKit/UIViewAutoresizing.h"

namespace UIKit {

namespace {

// One axis: the start margin, the size and the end margin share the change.
void resizeAxis(CGFloat& origin, CGFloat& size, CGFloat oldExtent, CGFloat newExtent, bool flexibleStart, bool flexibleSize,
    bool flexibleEnd)
{
    CGFloat delta = newExtent - oldExtent;
    // Returning here also keeps count above zero for the division below.
    if (delta == 0 || !(flexibleStart || flexibleSize || flexibleEnd))
        return;
    // Example: extent 100→130, origin 10, size 50 (end 40), start and size flexible: total 60,
    // origin +5, size +25, so the end margin is still 40.
    CGFloat start = origin, end = oldExtent - origin - size;
    CGFloat total = (flexibleStart ? start : 0) + (flexibleSize ? size : 0) + (flexibleEnd ? end : 0);
    int count = int(flexibleStart) + int(flexibleSize) + int(flexibleEnd);
    auto share = [&](bool flexible, CGFloat part) -> CGFloat {
        if (!flexible)
            return 0;
        return total > 0 ? delta * part / total : delta / count;
    };
    origin += share(flexibleStart, start);
    size += share(flexibleSize, size);
}

} // namespace

CGRect autoresizedFrame(CGRect frame, UIViewAutoresizing mask, CGSize oldSize, CGSize newSize)
{
    using M = UIViewAutoresizing;
    resizeAxis(frame.origin.x, frame.size.width, oldSize.width, newSize.width, contains(mask, M::flexibleLeftMargin),
        contains(mask, M::flexibleWidth), contains(mask, M::flexibleRightMargin));
    resizeAxis(frame.origin.y, frame.size.height, oldSize.height, newSize.height, contains(mask, M::flexibleTopMargin),
        contains(mask, M::flexibleHeight), contains(mask, M::flexibleBottomMargin));
    return frame;
}

} // namespace UIKit
