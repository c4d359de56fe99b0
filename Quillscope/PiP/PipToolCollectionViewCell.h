// PipToolCollectionViewCell: one tile of the PiP Tools grid, from the nib
// "PipToolCollectionViewCell": the tool's image and its title. Main thread only.
#pragma once

#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

#include <memory>

namespace Quillscope {

class PipToolCollectionViewCell : public UIKit::UICollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "PipToolCollectionViewCell";
    static std::shared_ptr<PipToolCollectionViewCell> create(UIKit::CGRect frame = UIKit::CGRect::zero());
    // Out of line, so that code that recognises the class also links its nib registration.
    ~PipToolCollectionViewCell() override;

    std::weak_ptr<UIKit::UIImageView> ivLogo;
    std::weak_ptr<UIKit::UILabel> lTitle;

protected:
    explicit PipToolCollectionViewCell(UIKit::CGRect frame) : UICollectionViewCell(frame) { }
};

} // namespace Quillscope
