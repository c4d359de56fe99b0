/*
 * Registers the tile class with the nib loader, with its two outlets and the "longTap:" action,
 * and forwards long presses to the tile's delegate. awakeFromNib attaches a recogniser aimed at
 * longTap:, and longTap hands the cell itself to whichever delegate the home screen set last.
 */
#include "Browser/FavoriteCollectionViewCell.h"

#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIGestureRecognizer.h"

namespace Quillscope {

namespace {

// A namespace-scope object, so the registration is made during static initialisation, before any
// nib naming this class can be loaded.
const UIKit::ClassRegistration<FavoriteCollectionViewCell, UIKit::UICollectionViewCell> favoriteCollectionViewCellRegistration("FavoriteCollectionViewCell",
    [](UIKit::ClassBuilder<FavoriteCollectionViewCell>& c) {
        c.outlet("ivLogo", &FavoriteCollectionViewCell::ivLogo)
            .outlet("lTitle", &FavoriteCollectionViewCell::lTitle)
            .action("longTap:", &FavoriteCollectionViewCell::longTap);
    });

} // namespace

std::shared_ptr<FavoriteCollectionViewCell> FavoriteCollectionViewCell::create(UIKit::CGRect frame)
{
    UIKit::requireMainThread("FavoriteCollectionViewCell.init");
    return std::shared_ptr<FavoriteCollectionViewCell>(new FavoriteCollectionViewCell(frame));
}

FavoriteCollectionViewCell::~FavoriteCollectionViewCell() = default;

void FavoriteCollectionViewCell::awakeFromNib()
{
    UIKit::UICollectionViewCell::awakeFromNib();
    // The recogniser targets the cell through sharedAs, so by the time the nib wakes the cell it
    // must already be owned by a shared_ptr.
    auto press = UIKit::UILongPressGestureRecognizer::create(sharedAs<FavoriteCollectionViewCell>(), UIKit::Selector("longTap:"));
    contentView()->addGestureRecognizer(press);
}

void FavoriteCollectionViewCell::longTap(const UIKit::AnyObject&)
{
    UIKit::requireMainThread("FavoriteCollectionViewCell.longTap");
    // A tile with no delegate ignores the press.
    if (delegate)
        delegate->favoriteCellDidLongTap(sharedAs<FavoriteCollectionViewCell>());
}

} // namespace Quillscope
