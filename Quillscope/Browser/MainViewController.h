// MainViewController: the home screen, root of the first tab, from the nib
// "MainViewController": a field for a link or search words, a heading with
// a short explanation, and the grid of favourite sites, newest first.
//
// The keyboard's Search key opens the browser screen with the typed text
// ("youtube" in any letter case becomes the video site's domain); a tap on a
// favourite opens it in the browser; a long press offers to delete it. The
// grid asks the favourites store for every count and item: the screen keeps
// no copy, and reloads on every appearance.
//
// Each tile, tap and delete sheet is tied to the record the tile shows (its
// record id, taken when the grid counted its items), not to a row: another
// copy of the app on the same store may add and delete favourites under the
// grid. What a tile shows is looked up by id and checked before anything is
// opened or deleted; when the store no longer holds what the grid shows
// (seen as a tile is configured, pressed or tapped) the grid is reloaded.
// A deletion is animated only when the store and the grid agreed on
// everything else; otherwise the grid reloads.
//
// Icons: stored icon bytes are decoded once per icon, off the main thread,
// no larger than a tile shows them (FavoriteIconCache); the placeholder shows
// until the icon is ready, and the icon goes to the tile only if the tile
// still shows that favourite. Bytes too large to read stay stored and show
// as undecodable (an empty image). A favourite with neither an image name
// nor icon bytes has its site's icon looked up each time its tile is
// configured, until a lookup succeeds; the bytes are then stored on the
// favourite. An icon that arrives for a favourite deleted meanwhile is
// dropped.
//
// Main thread only; icon lookups answer on other threads and hop to the
// main queue before touching anything.
#pragma once

#include "Browser/FavoriteCollectionViewCell.h"
#include "Browser/FavoriteIconCache.h"
#include "Browser/FavoriteObject.h"
#include "Foundation/NotificationCenter.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quillscope {

class MainViewController : public UIKit::UIViewController,
                           public UIKit::UICollectionViewDataSource,
                           public UIKit::UICollectionViewDelegateFlowLayout,
                           public UIKit::UITextFieldDelegate,
                           public FavoriteCellDelegate {
public:
    static std::shared_ptr<MainViewController> create(const std::string& nibName = "MainViewController");
    // Out of line, so that code that names the class also links its registration.
    ~MainViewController() override;

    std::weak_ptr<UIKit::UICollectionView> collection;
    std::weak_ptr<UIKit::UITextField> tfSearch;
    std::weak_ptr<UIKit::UILabel> lFTitle;
    std::weak_ptr<UIKit::UILabel> lFDescription;
    UIKit::UIEdgeInsets sectionInsets { 20, 20, 20, 20 };

    void setupDescriptionLabel();
    void adjustForKeyboardWithNotification(const Foundation::Notification& notification);
    void clearPressed(const UIKit::AnyObject& sender);

    void viewDidLoad() override;
    void viewWillAppear(UIKit::Animated) override;
    void viewDidAppear(UIKit::Animated) override;

    // UITextFieldDelegate
    bool textFieldShouldReturn(UIKit::UITextField&) override;

    // Grid data, selection and layout.
    long numberOfItemsInSection(UIKit::UICollectionView&, long section) override;
    std::shared_ptr<UIKit::UICollectionViewCell> cellForItemAt(UIKit::UICollectionView&, const UIKit::IndexPath&) override;
    void didSelectItemAt(UIKit::UICollectionView&, const UIKit::IndexPath&) override;
    std::optional<UIKit::CGSize> sizeForItemAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, const UIKit::IndexPath&) override;
    std::optional<UIKit::UIEdgeInsets> insetForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long section) override;
    std::optional<UIKit::CGFloat> minimumInteritemSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long section) override;
    std::optional<UIKit::CGFloat> minimumLineSpacingForSectionAt(UIKit::UICollectionView&, UIKit::UICollectionViewLayout&, long section) override;

    // FavoriteCellDelegate: the delete sheet.
    void favoriteCellDidLongTap(const std::shared_ptr<FavoriteCollectionViewCell>& cell) override;

    // The decoded icons of the tiles.
    const std::shared_ptr<FavoriteIconCache>& iconCache() const { return m_icons; }

protected:
    MainViewController() = default;

private:
    std::shared_ptr<UIKit::UICollectionView> requireCollection() const;
    void loadIcon(const std::shared_ptr<FavoriteObject>& favorite, const std::shared_ptr<FavoriteCollectionViewCell>& cell);
    void showIcon(std::int64_t recordID, const Foundation::Data& bytes, const std::shared_ptr<FavoriteCollectionViewCell>& cell);
    // The id of the record that a tile shows now; nullopt when it shows none.
    std::optional<std::int64_t> recordShownBy(const UIKit::UICollectionViewCell& cell) const;
    // The favourite with the id that the grid shows at the row, as stored
    // now; nullptr when the grid has no such row or the store no such record.
    std::shared_ptr<FavoriteObject> shownFavoriteAt(long row) const;
    bool gridMatchesStore() const;
    // Reloads the grid on the next turn of the main queue (once, however
    // often it is asked for meanwhile).
    void scheduleReload();

    // The record ids the grid shows, in its order, as of its last count.
    std::vector<std::int64_t> m_shownIDs;
    bool m_reloadScheduled { false };
    std::shared_ptr<FavoriteIconCache> m_icons = FavoriteIconCache::create();
};

} // namespace Quillscope
