/*
 * The PiP Tools screen. The tool list is built once at construction, and viewDidLoad connects the
 * grid to the tile nib and to this controller. The grid then asks for counts, cells and sizes. A
 * tap on the timer or watch tile pushes a PiP screen of that type. The photo tile presents the
 * shared picker, and its answer pushes a PiP screen with the photo redrawn upright, once the
 * picker has closed.
 */
#include "PiP/PipToolsViewController.h"

#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "PiP/PiPViewController.h"
#include "PiP/PipToolCollectionViewCell.h"
#include "Services/Analytics.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UINib.h"

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<PipToolsViewController, UIKit::UIViewController> pipToolsViewControllerRegistration("PipToolsViewController",
    [](UIKit::ClassBuilder<PipToolsViewController>& c) { c.outlet("collection", &PipToolsViewController::collection); });

// Each tool image is checked when it is looked up, so a missing resource fails as the screen is
// constructed, not when its tile is shown.
std::shared_ptr<UIKit::UIImage> requiredImage(const std::string& name)
{
    auto image = UIKit::UIImage::named(name);
    QS_CHECK(image, "The image \"" + name + "\" is missing from the app's resources");
    return image;
}

// The order of this list is the row index that didSelectItemAt switches on: 0 timer, 1 watch, 2
// photo, 3 no action. Reordering the tiles means changing both places. The last tile has no title.
std::vector<ToolStruct> makeTools()
{
    return {
        { requiredImage("img_PiPtools_Timer"), Foundation::NSLocalizedString("PiP Timer") },
        { requiredImage("img_PiPtools_Watch"), Foundation::NSLocalizedString("PiP Watch") },
        { requiredImage("img_PiPtools_Photo"), Foundation::NSLocalizedString("PiP Photo") },
        { requiredImage("img_PiPtools_ComingSoon"), std::nullopt },
    };
}

// The photo as it is seen: redrawn upright when it is stored turned. None
// when the redraw gives no image.
std::shared_ptr<UIKit::UIImage> upright(const std::shared_ptr<UIKit::UIImage>& photo)
{
    // A photo that is already upright is returned as it is, without a redraw.
    if (photo->imageOrientation() == UIKit::UIImageOrientation::up)
        return photo;
    auto size = photo->size();
    // The context is not opaque and uses the photo's own scale, so transparency and pixel density
    // carry over. drawInRect applies the orientation, so the redrawn image is stored upright.
    UIKit::UIGraphicsBeginImageContextWithOptions(size, CoreGraphics::Opaque::No, photo->scale());
    photo->drawInRect(UIKit::CGRect::make(0, 0, size.width, size.height));
    auto redrawn = UIKit::UIGraphicsGetImageFromCurrentImageContext();
    UIKit::UIGraphicsEndImageContext();
    return redrawn;
}

} // namespace

std::shared_ptr<PipToolsViewController> PipToolsViewController::create(const std::string& nibName)
{
    UIKit::requireMainThread("PipToolsViewController.init");
    auto controller = std::shared_ptr<PipToolsViewController>(new PipToolsViewController);
    controller->setNibName(nibName);
    return controller;
}

PipToolsViewController::PipToolsViewController()
    : imagePicker(UIKit::UIImagePickerController::create())
    , tools(makeTools())
{
}

void PipToolsViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto self = sharedAs<PipToolsViewController>();
    imagePicker->setDelegate(self);
    auto grid = collection.lock();
    QS_CHECK(grid, "PipToolsViewController: the outlet collection is not connected");
    // The nib and the reuse identifier share one name, so each dequeue in cellForItemAt yields a
    // tile built from that nib.
    grid->registerNib(UIKit::UINib::create(PipToolCollectionViewCell::reuseIdentifier), PipToolCollectionViewCell::reuseIdentifier);
    grid->setDelegate(self);
    grid->setDataSource(self);
}

long PipToolsViewController::numberOfItemsInSection(UIKit::UICollectionView&, long)
{
    return long(tools.size());
}

std::shared_ptr<UIKit::UICollectionViewCell> PipToolsViewController::cellForItemAt(UIKit::UICollectionView& grid, const UIKit::IndexPath& indexPath)
{
    auto cell = grid.dequeueReusableCell(PipToolCollectionViewCell::reuseIdentifier, indexPath);
    auto toolCell = std::dynamic_pointer_cast<PipToolCollectionViewCell>(cell);
    // A cell that is not a tool tile is returned without being filled in.
    if (!toolCell)
        return cell;
    // at() throws for a row past the list; numberOfItemsInSection keeps rows inside it.
    const auto& tool = tools.at(std::size_t(indexPath.row()));
    auto title = toolCell->lTitle.lock();
    auto logo = toolCell->ivLogo.lock();
    QS_CHECK(title && logo, "PipToolCollectionViewCell: the outlets lTitle and ivLogo must be connected");
    title->setText(tool.title);
    logo->setImage(tool.image);
    return toolCell;
}

std::optional<UIKit::CGSize> PipToolsViewController::sizeForItemAt(UIKit::UICollectionView& grid, UIKit::UICollectionViewLayout&, const UIKit::IndexPath&)
{
    // Two tiles a row: the width less both side insets and one gap, halved.
    UIKit::CGFloat width = (grid.frame().size.width - 40 - 16) * 0.5;
    // For a grid 375 points wide, a tile is (375 − 40 − 16) × 0.5 = 159.5 wide and 191.4 tall. The
    // 40 and 16 must stay in line with sectionInsets and the interitem spacing below.
    return UIKit::CGSize { width, width * 1.2 };
}

std::optional<UIKit::UIEdgeInsets> PipToolsViewController::insetForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long)
{
    return sectionInsets;
}

std::optional<UIKit::CGFloat> PipToolsViewController::minimumInteritemSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long)
{
    return 16;
}

std::optional<UIKit::CGFloat> PipToolsViewController::minimumLineSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long)
{
    return 24;
}

void PipToolsViewController::didSelectItemAt(UIKit::UICollectionView&, const UIKit::IndexPath& indexPath)
{
    auto row = std::size_t(indexPath.row());
    // Rows outside the list are ignored.
    if (row >= tools.size())
        return;
    const auto& tool = tools[row];
    switch (row) {
    case 0:
    case 1: {
        Analytics::shared().logEvent(row == 0 ? "pip_tools_timer" : "pip_tools_watch");
        auto screen = PiPViewController::create("PiPViewController");
        screen->setHidesBottomBarWhenPushed(true);
        screen->setTitle(tool.title);
        // The type is set before the push, so the new screen's viewDidLoad passes it to the
        // engine.
        screen->pipType = row == 0 ? PiPType::timer : PiPType::watch;
        if (auto navigation = navigationController())
            navigation->pushViewController(screen, UIKit::Animated::Yes);
        break;
    }
    case 2:
        Analytics::shared().logEvent("pip_tools_photo");
        // The same picker is set up again on each tap, with editing off and the photo library as
        // its source.
        imagePicker->setAllowsEditing(false);
        imagePicker->setSourceType(UIKit::UIImagePickerController::SourceType::photoLibrary);
        present(imagePicker, UIKit::Animated::Yes);
        break;
    default:
        break;
    }
}

void PipToolsViewController::didFinishPickingMediaWithInfo(UIKit::UIImagePickerController& picker, const UIKit::UIImagePickerInfo& info)
{
    // Answers from any other picker are ignored.
    if (&picker != imagePicker.get())
        return;
    std::shared_ptr<UIKit::UIImage> photo;
    if (auto entry = info.find(UIKit::UIImagePickerControllerOriginalImage); entry != info.end())
        if (auto image = std::get_if<std::shared_ptr<UIKit::UIImage>>(&entry->second))
            photo = *image;
    // Without an original image, the picker is only closed and no screen opens.
    if (!photo) {
        picker.dismiss(UIKit::Animated::Yes);
        return;
    }

    auto screen = PiPViewController::create("PiPViewController");
    screen->setHidesBottomBarWhenPushed(true);
    screen->setTitle(Foundation::NSLocalizedString("PiP Photo"));
    screen->pipType = PiPType::photo;
    // The photo reaches the engine before the push, already redrawn upright.
    screen->pipContent()->pipImage = upright(photo);

    auto self = sharedAs<PipToolsViewController>();
    // The push waits until the picker has finished closing, and the closure holds both controllers
    // until then. With no navigation controller, nothing is pushed.
    picker.dismiss(UIKit::Animated::Yes, [self, screen] {
        if (auto navigation = self->navigationController())
            navigation->pushViewController(screen, UIKit::Animated::Yes);
    });
}

} // namespace Quillscope
