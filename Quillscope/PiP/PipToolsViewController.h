// PipToolsViewController: the PiP Tools screen, from the nib
// "PipToolsViewController": a two-column grid of four tiles. The timer and
// watch tiles open the PiP screen for that tool; the photo tile lets the user
// pick a photo and then opens the PiP screen showing it, upright; the fourth
// tile does nothing.
//
// Main thread only. The screen keeps one picker for every pick.
#pragma once

#include "UIKit/UICollectionView.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quillscope {

struct ToolStruct {
    std::shared_ptr<UIKit::UIImage> image;
    std::optional<std::string> title;
};

class PipToolsViewController : public UIKit::UIViewController,
                               public UIKit::UIImagePickerControllerDelegate,
                               public UIKit::UINavigationControllerDelegate,
                               public UIKit::UICollectionViewDelegateFlowLayout,
                               public UIKit::UICollectionViewDataSource {
public:
    static std::shared_ptr<PipToolsViewController> create(const std::string& nibName = "PipToolsViewController");

    std::weak_ptr<UIKit::UICollectionView> collection;
    UIKit::UIEdgeInsets sectionInsets { 20, 20, 20, 20 };
    const std::shared_ptr<UIKit::UIImagePickerController> imagePicker;
    const std::vector<ToolStruct> tools;

    void viewDidLoad() override;

    // Grid data and layout.
    long numberOfItemsInSection(UIKit::UICollectionView&, long section) override;
    std::shared_ptr<UIKit::UICollectionViewCell> cellForItemAt(UIKit::UICollectionView&, const UIKit::IndexPath&) override;
    std::optional<UIKit::CGSize> sizeForItemAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, const UIKit::IndexPath&) override;
    std::optional<UIKit::UIEdgeInsets> insetForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long section) override;
    std::optional<UIKit::CGFloat> minimumInteritemSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long section) override;
    std::optional<UIKit::CGFloat> minimumLineSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long section) override;
    void didSelectItemAt(UIKit::UICollectionView&, const UIKit::IndexPath&) override;

    // The picker's answer.
    void didFinishPickingMediaWithInfo(UIKit::UIImagePickerController&, const UIKit::UIImagePickerInfo&) override;

protected:
    PipToolsViewController();
};

} // namespace Quillscope
