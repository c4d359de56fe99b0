/*
 * Registers the tool tile class with its two outlets, which the nib connects and the tools screen
 * fills in for each row. Tiles are created only on the main thread.
 */
#include "PiP/PipToolCollectionViewCell.h"

#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<PipToolCollectionViewCell, UIKit::UICollectionViewCell> pipToolCollectionViewCellRegistration("PipToolCollectionViewCell",
    [](UIKit::ClassBuilder<PipToolCollectionViewCell>& c) {
        // These outlet names must match the connection names in the nib, or the weak pointers stay
        // empty.
        c.outlet("ivLogo", &PipToolCollectionViewCell::ivLogo).outlet("lTitle", &PipToolCollectionViewCell::lTitle);
    });

} // namespace

std::shared_ptr<PipToolCollectionViewCell> PipToolCollectionViewCell::create(UIKit::CGRect frame)
{
    UIKit::requireMainThread("PipToolCollectionViewCell.init");
    return std::shared_ptr<PipToolCollectionViewCell>(new PipToolCollectionViewCell(frame));
}

PipToolCollectionViewCell::~PipToolCollectionViewCell() = default;

} // namespace Quillscope
