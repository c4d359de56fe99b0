/*
 * The home screen: a search field that opens the browser on the typed text, and a grid of
 * favourite tiles fed from DatabaseService. m_shownIDs maps grid rows to record ids and is
 * refreshed each time the grid asks for its count. Cells, selection, long presses and icon
 * deliveries all look records up through it, and gridMatchesStore with scheduleReload queue one
 * reload when the store has changed under the grid. A tile's icon comes from imageName, from
 * stored bytes decoded through m_icons, or from link metadata fetched once and written into the
 * record.
 */
#include "Browser/MainViewController.h"

#include "Browser/BrowserAddresses.h"
#include "Browser/BrowserViewController.h"
#include "Browser/DatabaseService.h"
#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/Console.h"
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
#include "UIKit/UIScreen.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<MainViewController, UIKit::UIViewController> mainViewControllerRegistration("MainViewController",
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
    // A disconnected outlet fails the check with its name, at the first use, and never turns into
    // a null dereference later on.
    auto view = outlet.lock();
    QS_CHECK(view != nullptr, std::string("MainViewController: the outlet ") + name + " is not connected");
    return view;
}

std::string lowercased(std::string text)
{
    // Each byte goes to tolower as unsigned char, because a negative char value is outside the
    // range tolower accepts.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Four items fill a row: two section insets and three gaps. A grid too
// narrow for them gets empty items rather than negative ones.
UIKit::CGFloat itemWidth(const UIKit::UICollectionView& grid)
{
    // Example: a 375-point grid gives (375 − 40 − 105) × 0.25 = 57.5 points per tile. The 105 is
    // three gaps of interitemSpacing (35). A grid narrower than 145 points gives 0.
    return std::max<UIKit::CGFloat>(0, (grid.frame().width() - 40 - 105) * 0.25);
}

// The pixel size a tile's icon is decoded at: the tile's width on the screen,
// rounded up to a multiple of 32 so that small changes reuse the decoded icon.
std::size_t iconPixelSide(UIKit::CGFloat tileWidth)
{
    // Example: a 57.5-point tile at scale 3 is 172.5 pixels, rounded up to 173 and then to 192.
    // The floor of one point keeps a zero-width tile at one point, so the result is at least 32.
    auto pixels = std::size_t(std::ceil(std::max<UIKit::CGFloat>(tileWidth, 1) * UIKit::UIScreen::main().scale()));
    return (pixels + 31) / 32 * 32;
}

} // namespace

std::shared_ptr<MainViewController> MainViewController::create(const std::string& nibName)
{
    UIKit::requireMainThread("MainViewController.init");
    // Built with new because the constructor is not public, which puts it out of make_shared's
    // reach.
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
    // The nib is registered under the same identifier that cellForItemAt dequeues with; the two
    // must match.
    grid->registerNib(UIKit::UINib::create(FavoriteCollectionViewCell::reuseIdentifier), FavoriteCollectionViewCell::reuseIdentifier);
    grid->setContentInset(UIKit::UIEdgeInsets {});
    // The controller is the grid's delegate and data source and also the field's delegate, so all
    // of their callbacks arrive in this class.
    grid->setDelegate(self);
    grid->setDataSource(self);

    auto field = required(tfSearch, "tfSearch");
    field->setDelegate(self);
    field->setReturnKeyType(UIKit::UIReturnKeyType::search);
    field->setAttributedPlaceholder(Foundation::NSLocalizedString("Paste or Enter link"), UIColorWithHex("ABB1BB"));
    field->setAutocorrectionType(UIKit::UITextAutocorrectionType::no);

    std::weak_ptr<MainViewController> weakSelf = self;
    // The handler captures the controller weakly, so the notification centre that keeps the
    // handler does not keep the screen alive.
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
    // The end frame is checked only for presence and type; its value is never read, and the view
    // is laid out again over 0.3 seconds.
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
    // Editing ends first, so the keyboard closes even when the field is empty and nothing opens.
    view()->endEditing(true);
    auto text = required(tfSearch, "tfSearch")->text();
    if (!text || text->empty())
        return true;
    std::string link = *text;
    // The one keyword compared here, in any letter case, becomes videoSiteDomain; any other text
    // goes to the browser unchanged, to be resolved there.
    if (lowercased(link) == "youtube")
        link = std::string(BrowserAddresses::videoSiteDomain);
    Analytics::shared().logEvent("home_link_submitted", Foundation::Value::Dictionary { { "searchText", link } });

    auto browser = BrowserViewController::create("BrowserViewController");
    browser->setHidesBottomBarWhenPushed(true);
    // Set before the push, because the browser reads urlString when its view loads.
    browser->urlString = link;
    // Without a navigation controller nothing is pushed and the new browser is released.
    if (auto navigation = navigationController())
        navigation->pushViewController(browser, UIKit::Animated::Yes);
    return true;
}

long MainViewController::numberOfItemsInSection(UIKit::UICollectionView& grid, long)
{
    // The grid takes its counts here: what it shows from now on is these records.
    m_shownIDs = DatabaseService::shared().favorites().recordIDs();
    long count = long(m_shownIDs.size());
    // When the store is empty the grid is hidden; it shows again once a count above zero arrives.
    grid.setHidden(count == 0);
    return count;
}

std::shared_ptr<FavoriteObject> MainViewController::shownFavoriteAt(long row) const
{
    // A row out of range gives nullptr, and so does a record id the store no longer holds.
    if (row < 0 || std::size_t(row) >= m_shownIDs.size())
        return nullptr;
    return DatabaseService::shared().database->object<FavoriteObject>(m_shownIDs[std::size_t(row)]);
}

std::optional<std::int64_t> MainViewController::recordShownBy(const UIKit::UICollectionViewCell& cell) const
{
    auto grid = collection.lock();
    // A cell that is not in the grid has no index path and so shows no record, which keeps a late
    // icon off a reused tile.
    auto indexPath = grid ? grid->indexPathFor(cell) : std::nullopt;
    if (!indexPath || indexPath->row() < 0 || std::size_t(indexPath->row()) >= m_shownIDs.size())
        return std::nullopt;
    return m_shownIDs[std::size_t(indexPath->row())];
}

bool MainViewController::gridMatchesStore() const
{
    // The whole id lists are compared, order included, so a reordering counts as a mismatch just
    // as an addition or a deletion does.
    return DatabaseService::shared().favorites().recordIDs() == m_shownIDs;
}

void MainViewController::scheduleReload()
{
    // Many mismatches found in one pass, such as while several cells are configured, queue a
    // single reload.
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    Foundation::DispatchQueue::main().async([weakSelf = std::weak_ptr<MainViewController>(sharedAs<MainViewController>())] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The flag is cleared before the reload, so a mismatch found during the reload can queue
        // the next one.
        self->m_reloadScheduled = false;
        if (auto grid = self->collection.lock())
            grid->reloadData();
    });
}

std::shared_ptr<UIKit::UICollectionViewCell> MainViewController::cellForItemAt(UIKit::UICollectionView& grid, const UIKit::IndexPath& indexPath)
{
    auto dequeued = grid.dequeueReusableCell(FavoriteCollectionViewCell::reuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<FavoriteCollectionViewCell>(dequeued);
    // A cell of any other class is returned unconfigured.
    if (!cell)
        return dequeued;
    cell->delegate = sharedAs<MainViewController>();
    auto title = required(cell->lTitle, "lTitle");
    auto logo = required(cell->ivLogo, "ivLogo");
    auto favorite = shownFavoriteAt(indexPath.row());
    // The tile is still filled from the row's recorded id; only the reload brings the rows up to
    // date with the store.
    if (!gridMatchesStore())
        scheduleReload();
    if (!favorite) {
        // Deleted under the grid (by another copy of the app): an empty tile until the reload.
        title->setText(std::string());
        logo->setImage(nullptr);
        return cell;
    }
    title->setText(favorite->title.get());
    // The placeholder goes in first, so a reused tile never shows the previous favourite's icon
    // while a decode or a fetch is pending.
    logo->setImage(UIKit::UIImage::named("img_fav_placeholder"));
    // Sources in order: a named app image, then stored bytes, then a metadata fetch, which runs
    // only for a record with neither.
    if (auto name = favorite->imageName.get()) {
        logo->setImage(UIKit::UIImage::named(*name));
    } else if (auto data = favorite->_imageData.get()) {
        showIcon(favorite->recordID(), *data, cell);
    } else {
        loadIcon(favorite, cell);
    }
    return cell;
}

void MainViewController::showIcon(std::int64_t recordID, const Foundation::Data& bytes, const std::shared_ptr<FavoriteCollectionViewCell>& cell)
{
    // The key includes the tile's pixel side, so a wider tile asks for a larger decode under a new
    // key.
    auto key = FavoriteIconCache::keyFor(recordID, bytes, iconPixelSide(itemWidth(*requireCollection())));
    // A cached nullptr stands for undecodable bytes and clears the placeholder, leaving the tile
    // with no image.
    if (auto cached = m_icons->cachedImage(key)) {
        if (auto logo = cell->ivLogo.lock())
            logo->setImage(*cached);
        return;
    }
    // The placeholder shows until the icon is decoded; the icon goes to the
    // tile only if the tile still shows this favourite by then.
    std::weak_ptr<MainViewController> weakSelf = sharedAs<MainViewController>();
    std::weak_ptr<FavoriteCollectionViewCell> weakCell = cell;
    m_icons->decode(key, bytes, [weakSelf, weakCell, recordID](const std::shared_ptr<UIKit::UIImage>& image) {
        auto self = weakSelf.lock();
        auto cell = weakCell.lock();
        // recordShownBy gives nullopt for a cell that has left the grid, and nullopt never equals
        // recordID, so a reused or removed tile is skipped.
        if (!self || !cell || self->recordShownBy(*cell) != recordID)
            return;
        if (auto logo = cell->ivLogo.lock())
            logo->setImage(image);
    });
}

void MainViewController::loadIcon(const std::shared_ptr<FavoriteObject>& favorite, const std::shared_ptr<FavoriteCollectionViewCell>& cell)
{
    std::weak_ptr<MainViewController> weakSelf = sharedAs<MainViewController>();
    std::weak_ptr<FavoriteCollectionViewCell> weakCell = cell;
    // The completion can run on any thread, so everything goes to the main queue before the store
    // or a view is touched.
    auto completion = [weakSelf, favorite, weakCell](bool success, std::optional<Foundation::Data> data) {
        Foundation::DispatchQueue::main().async([weakSelf, favorite, weakCell, success, data = std::move(data)] {
            if (!success || !data)
                return;
            // Deleted while the icon was on its way: nothing to store it on.
            if (favorite->isInvalidated()) {
                Foundation::systemLog("MainViewController: dropped the icon of a favourite deleted while it was fetched");
                return;
            }
            auto& store = DatabaseService::shared();
            // A refused write ends here; the record stays without bytes, and the next time its
            // tile is configured the fetch runs again.
            if (!store.database->write([&] { favorite->_imageData = *data; }))
                return;
            auto self = weakSelf.lock();
            auto cell = weakCell.lock();
            // The bytes are stored in any case, but they go to the tile only while it still shows
            // this record; showIcon then decodes them through the cache.
            if (self && cell && self->recordShownBy(*cell) == favorite->recordID())
                self->showIcon(favorite->recordID(), *data, cell);
        });
    };
    auto url = Foundation::URL::withString(favorite->urlString.get());
    if (!url) {
        // An address the URL parser rejects ends at once with failure, which the completion then
        // drops.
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
    auto favorite = shownFavoriteAt(indexPath.row());
    if (!gridMatchesStore())
        scheduleReload();
    // Gone from the store since the tile showed it: nothing to open.
    if (!favorite)
        return;
    auto browser = BrowserViewController::create("BrowserViewController");
    browser->setHidesBottomBarWhenPushed(true);
    // The browser receives the favourite itself, not just its address.
    browser->favModel = favorite;
    if (auto navigation = navigationController())
        navigation->pushViewController(browser, UIKit::Animated::Yes);
}

std::optional<UIKit::CGSize> MainViewController::sizeForItemAt(UIKit::UICollectionView& grid, UIKit::UICollectionViewLayout&,
    const UIKit::IndexPath&)
{
    UIKit::CGFloat width = itemWidth(grid);
    // Tiles are 1.65 times as tall as they are wide: a 57.5-point tile is 94.875 points tall.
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
    // A cell that has left the grid has no index path, and the press is ignored.
    auto indexPath = grid->indexPathFor(*cell);
    if (!indexPath)
        return;
    auto favorite = shownFavoriteAt(indexPath->row());
    if (!gridMatchesStore())
        scheduleReload();
    // Gone from the store since the tile showed it: no sheet for it.
    if (!favorite)
        return;
    auto sheet = UIKit::UIAlertController::create(std::string(), Foundation::NSLocalizedString("Choose action"),
        UIKit::UIAlertController::Style::actionSheet);
    std::weak_ptr<MainViewController> weakSelf = sharedAs<MainViewController>();
    // The sheet keeps the record id, not the row, because rows can shift before Delete is tapped.
    std::int64_t recordID = favorite->recordID();
    sheet->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Delete"), UIKit::UIAlertAction::Style::destructive,
        [weakSelf, recordID](const std::shared_ptr<UIKit::UIAlertAction>&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            auto& store = DatabaseService::shared();
            // The record the tile showed, whatever row it is at now; deleted
            // meanwhile (by another copy of the app), there is nothing to delete.
            auto favorite = store.database->object<FavoriteObject>(recordID);
            if (!favorite) {
                // The record is gone, so the grid is shown anew from the store.
                self->scheduleReload();
                return;
            }
            // A delete the store refuses leaves the tile where it is.
            if (!store.delete_(favorite))
                return;
            // Animate the tile away only when the store now holds exactly
            // what the grid showed, less that record; else show the store anew.
            auto expected = self->m_shownIDs;
            // The position is looked up in the ids the grid shows at the moment of the tap, which
            // may differ from when the sheet opened.
            auto shown = std::find(expected.begin(), expected.end(), recordID);
            auto grid = self->collection.lock();
            if (!grid)
                return;
            if (shown == expected.end()) {
                grid->reloadData();
                return;
            }
            // Example: shown [7, 5, 3], deleting 5 gives row 1 and expected [7, 3]. If the store
            // now lists exactly [7, 3], the tile at row 1 animates away, and the count the grid
            // asks for next agrees with it. Any other list makes the grid reload in full.
            long row = long(shown - expected.begin());
            expected.erase(shown);
            if (store.favorites().recordIDs() == expected)
                grid->deleteItemsAt({ UIKit::IndexPath(row, 0) });
            else
                grid->reloadData();
        }));
    sheet->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Cancel"), UIKit::UIAlertAction::Style::cancel,
        [](const std::shared_ptr<UIKit::UIAlertAction>&) { }));
    // On large screens the sheet is a popover pointing at the pressed tile.
    if (auto popover = sheet->popoverPresentationController()) {
        // The popover points at the pressed tile across its full bounds.
        popover->setSourceView(cell);
        popover->setSourceRect(cell->bounds());
    }
    present(sheet, UIKit::Animated::Yes, [] { });
}

} // namespace Quillscope
