#include "Browser/MainViewController.h"

#include "Browser/BrowserAddresses.h"
#include "Browser/BrowserViewController.h"
#include "Browser/DatabaseService.h"
#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/URL.h"
#include "LinkPresentation/LPMetadataProvider.h"
#include "Services/Analytics.h"
#include "Shell/UIColorExtensions.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/NSAttributedString.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINib.h"
#include "UIKit/UIPopoverPresentationController.h"

#include <algorithm>
#include <any>
#include <cctype>

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<MainViewController, UIKit::UIViewController> registration("MainViewController",
    [](UIKit::ClassBuilder<MainViewController>& c) {
        c.outlet("collection", &MainViewController::collection)
            .outlet("tfSearch", &MainViewController::tfSearch)
            .outlet("lFTitle", &MainViewController::lFTitle)
            .outlet("lFDescription", &MainViewController::lFDescription)
            .action("clearPressed:", &MainViewController::clearPressed);
    });

constexpr UIKit::CGFloat interitemSpacing = 35;
constexpr UIKit::CGFloat lineSpacing = 24;

template<typename T>
std::shared_ptr<T> required(const std::weak_ptr<T>& outlet, const char* name)
{
    auto view = outlet.lock();
    QS_CHECK(view != nullptr, std::string("MainViewController: the outlet ") + name + " is not connected");
    return view;
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The favourite at a row of the grid, asked of the store now; nullptr when
// the store has no such row any more.
std::shared_ptr<FavoriteObject> favoriteAt(long row)
{
    auto favorites = DatabaseService::shared().favorites();
    if (row < 0 || std::size_t(row) >= favorites.count())
        return nullptr;
    return favorites[std::size_t(row)];
}

} // namespace

std::shared_ptr<MainViewController> MainViewController::create(const std::string& nibName)
{
    UIKit::requireMainThread("MainViewController.init");
    auto controller = std::shared_ptr<MainViewController>(new MainViewController);
    controller->setNibName(nibName);
    return controller;
}

MainViewController::~MainViewController() = default;

std::shared_ptr<UIKit::UICollectionView> MainViewController::requireCollection() const
{
    return required(collection, "collection");
}

void MainViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto self = sharedAs<MainViewController>();
    auto grid = requireCollection();
    grid->registerNib(UIKit::UINib::create(FavoriteCollectionViewCell::reuseIdentifier), FavoriteCollectionViewCell::reuseIdentifier);
    grid->setContentInset(UIKit::UIEdgeInsets {});
    grid->setDelegate(self);
    grid->setDataSource(self);

    auto field = required(tfSearch, "tfSearch");
    field->setDelegate(self);
    field->setReturnKeyType(UIKit::UIReturnKeyType::search);
    field->setAttributedPlaceholder(Foundation::NSLocalizedString("Paste or Enter link"), UIColorWithHex("ABB1BB"));
    field->setAutocorrectionType(UIKit::UITextAutocorrectionType::no);

    std::weak_ptr<MainViewController> weakSelf = self;
    auto adjust = [weakSelf](const Foundation::Notification& notification) {
        if (auto controller = weakSelf.lock())
            controller->adjustForKeyboardWithNotification(notification);
    };
    // The registrations last as long as the screen, which lives as long as the app.
    auto& centre = Foundation::NotificationCenter::defaultCenter();
    centre.addObserver(UIKit::UIKeyboardWillHideNotification, nullptr, nullptr, adjust);
    centre.addObserver(UIKit::UIKeyboardWillChangeFrameNotification, nullptr, nullptr, adjust);

    required(lFTitle, "lFTitle")->setText(Foundation::NSLocalizedString("Favorites"));
    setupDescriptionLabel();
}

void MainViewController::setupDescriptionLabel()
{
    auto icon = UIKit::NSTextAttachment::create();
    icon->setImage(UIKit::UIImage::named("i_favorites"));
    UIKit::NSAttributedString text(Foundation::NSLocalizedString("First fav description"));
    text.append(UIKit::NSAttributedString(icon));
    text.append(UIKit::NSAttributedString(Foundation::NSLocalizedString("Second fav description")));
    required(lFDescription, "lFDescription")->setAttributedText(std::move(text));
}

void MainViewController::viewWillAppear(UIKit::Animated animated)
{
    UIViewController::viewWillAppear(animated);
    requireCollection()->reloadData();
}

void MainViewController::viewDidAppear(UIKit::Animated animated)
{
    UIViewController::viewDidAppear(animated);
    Analytics::shared().logEvent("home_screen_shown");
}

void MainViewController::adjustForKeyboardWithNotification(const Foundation::Notification& notification)
{
    auto end = notification.userInfo.find(UIKit::UIKeyboardFrameEndUserInfoKey);
    if (end == notification.userInfo.end() || !std::any_cast<UIKit::CGRect>(&end->second))
        return;
    auto view = viewIfLoaded();
    if (!view)
        return;
    UIKit::UIView::animate(Foundation::Seconds(0.3), [view] { view->layoutIfNeeded(); });
}

void MainViewController::clearPressed(const UIKit::AnyObject&)
{
    required(tfSearch, "tfSearch")->setText(std::string());
}

bool MainViewController::textFieldShouldReturn(UIKit::UITextField&)
{
    view()->endEditing(true);
    auto text = required(tfSearch, "tfSearch")->text();
    if (!text || text->empty())
        return true;
    std::string link = *text;
    if (lowercased(link) == "youtube")
        link = std::string(BrowserAddresses::videoSiteDomain);
    Analytics::shared().logEvent("home_link_submitted", Foundation::Value::Dictionary { { "searchText", link } });

    auto browser = BrowserViewController::create("BrowserViewController");
    browser->setHidesBottomBarWhenPushed(true);
    browser->urlString = link;
    if (auto navigation = navigationController())
        navigation->pushViewController(browser, UIKit::Animated::Yes);
    return true;
}

long MainViewController::numberOfItemsInSection(UIKit::UICollectionView& grid, long)
{
    long count = long(DatabaseService::shared().favorites().count());
    grid.setHidden(count == 0);
    return count;
}

std::shared_ptr<UIKit::UICollectionViewCell> MainViewController::cellForItemAt(UIKit::UICollectionView& grid, const UIKit::IndexPath& indexPath)
{
    auto dequeued = grid.dequeueReusableCell(FavoriteCollectionViewCell::reuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<FavoriteCollectionViewCell>(dequeued);
    if (!cell)
        return dequeued;
    cell->delegate = sharedAs<MainViewController>();
    auto favorite = favoriteAt(indexPath.row());
    if (!favorite)
        return cell;
    auto title = required(cell->lTitle, "lTitle");
    auto logo = required(cell->ivLogo, "ivLogo");
    title->setText(favorite->title.get());
    logo->setImage(UIKit::UIImage::named("img_fav_placeholder"));
    if (auto name = favorite->imageName.get()) {
        logo->setImage(UIKit::UIImage::named(*name));
    } else if (auto data = favorite->_imageData.get()) {
        logo->setImage(UIKit::UIImage::withData(*data));
    } else {
        loadIcon(favorite, cell);
    }
    return cell;
}

void MainViewController::loadIcon(const std::shared_ptr<FavoriteObject>& favorite, const std::shared_ptr<FavoriteCollectionViewCell>& cell)
{
    auto completion = [favorite, cell](bool success, std::optional<Foundation::Data> data) {
        Foundation::DispatchQueue::main().async([favorite, cell, success, data = std::move(data)] {
            if (!success || !data)
                return;
            // Deleted while the icon was on its way: nothing to store it on.
            if (favorite->isInvalidated())
                return;
            auto& store = DatabaseService::shared();
            (void)store.database->write([&] { favorite->_imageData = *data; });
            if (auto logo = cell->ivLogo.lock())
                logo->setImage(UIKit::UIImage::withData(*data));
        });
    };
    auto url = Foundation::URL::withString(favorite->urlString.get());
    if (!url) {
        completion(false, std::nullopt);
        return;
    }
    auto provider = LinkPresentation::LPMetadataProvider::create();
    provider->startFetchingMetadataForURL(*url,
        [completion](std::shared_ptr<LinkPresentation::LPLinkMetadata> metadata, std::optional<Foundation::Error>) {
            FavoriteObject::loadIconData(metadata, completion);
        });
}

void MainViewController::didSelectItemAt(UIKit::UICollectionView&, const UIKit::IndexPath& indexPath)
{
    auto favorite = favoriteAt(indexPath.row());
    if (!favorite)
        return;
    auto browser = BrowserViewController::create("BrowserViewController");
    browser->setHidesBottomBarWhenPushed(true);
    browser->favModel = favorite;
    if (auto navigation = navigationController())
        navigation->pushViewController(browser, UIKit::Animated::Yes);
}

std::optional<UIKit::CGSize> MainViewController::sizeForItemAt(UIKit::UICollectionView& grid, UIKit::UICollectionViewLayout&,
    const UIKit::IndexPath&)
{
    // Four items fill a row: two section insets and three gaps. A grid too
    // narrow for them gets empty items rather than negative ones.
    UIKit::CGFloat width = std::max<UIKit::CGFloat>(0, (grid.frame().width() - 40 - 105) * 0.25);
    return UIKit::CGSize { width, width * 1.65 };
}

std::optional<UIKit::UIEdgeInsets> MainViewController::insetForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long)
{
    return sectionInsets;
}

std::optional<UIKit::CGFloat> MainViewController::minimumInteritemSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long)
{
    return interitemSpacing;
}

std::optional<UIKit::CGFloat> MainViewController::minimumLineSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long)
{
    return lineSpacing;
}

void MainViewController::favoriteCellDidLongTap(const std::shared_ptr<FavoriteCollectionViewCell>& cell)
{
    auto grid = requireCollection();
    auto indexPath = grid->indexPathFor(*cell);
    if (!indexPath)
        return;
    auto favorite = favoriteAt(indexPath->row());
    if (!favorite)
        return;
    auto sheet = UIKit::UIAlertController::create(std::string(), Foundation::NSLocalizedString("Choose action"),
        UIKit::UIAlertController::Style::actionSheet);
    std::weak_ptr<UIKit::UICollectionView> weakGrid = grid;
    UIKit::IndexPath path = *indexPath;
    sheet->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Delete"), UIKit::UIAlertAction::Style::destructive,
        [weakGrid, favorite, path](const std::shared_ptr<UIKit::UIAlertAction>&) {
            if (favorite->isInvalidated())
                return;
            // A delete the store refuses leaves the tile where it is.
            if (!DatabaseService::shared().delete_(favorite))
                return;
            if (auto grid = weakGrid.lock())
                grid->deleteItemsAt({ path });
        }));
    sheet->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Cancel"), UIKit::UIAlertAction::Style::cancel,
        [](const std::shared_ptr<UIKit::UIAlertAction>&) { }));
    // On large screens the sheet is a popover pointing at the pressed tile.
    if (auto popover = sheet->popoverPresentationController()) {
        popover->setSourceView(cell);
        popover->setSourceRect(cell->bounds());
    }
    present(sheet, UIKit::Animated::Yes, [] { });
}

} // namespace Quillscope
