// FavoriteCollectionViewCell: one tile of the home screen's favourites grid,
// from the nib "FavoriteCollectionViewCell": the site's icon over its title.
//
// The cell knows nothing of favourites: the home screen fills its outlets
// and sets its delegate each time it configures it. awakeFromNib gives it
// one long-press recogniser for life; every call of the recogniser's action
// (recognised, each move while held, the end) goes to the delegate with this
// cell. The delegate is held strongly, as the app holds it: the home screen
// lives at least as long as its cells. Main thread only.
#pragma once

#include "UIKit/AnyObject.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

#include <memory>

namespace Quillscope {

class FavoriteCollectionViewCell;

class FavoriteCellDelegate {
public:
    virtual ~FavoriteCellDelegate() = default;
    virtual void favoriteCellDidLongTap(const std::shared_ptr<FavoriteCollectionViewCell>& cell) = 0;
};

class FavoriteCollectionViewCell : public UIKit::UICollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "FavoriteCollectionViewCell";
    static std::shared_ptr<FavoriteCollectionViewCell> create(UIKit::CGRect frame = UIKit::CGRect::zero());
    // Out of line, so that code that recognises the class also links its nib registration.
    ~FavoriteCollectionViewCell() override;

    std::weak_ptr<UIKit::UIImageView> ivLogo;
    std::weak_ptr<UIKit::UILabel> lTitle;
    std::shared_ptr<FavoriteCellDelegate> delegate;

    // Called once by the nib loader.
    void awakeFromNib() override;
    void longTap(const UIKit::AnyObject& sender);

protected:
    explicit FavoriteCollectionViewCell(UIKit::CGRect frame) : UICollectionViewCell(frame) { }
};

} // namespace Quillscope
