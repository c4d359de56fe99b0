/*
 * Checks nib loading in two forms: loadFromNib, where the nib's first top-level object must be the
 * view itself, and loadNibContent, which adds a nib's top-level views into an existing owner view.
 * BadgeView's nib() parses the global nibXML on every call, so each case sets nibXML before
 * loading. CardView registers a "badge" outlet so a nib can wire one of its views to the owner.
 */
#include "Shell/ViewCode.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UILabel.h"
#include "QuillTest.h"

using namespace Quillscope;
using UIKit::CGRect;

namespace {

class NibLoadingTest : public QuillTesting::QuillTest { };

// Read by BadgeView::nib on every call, so changing it changes the next load.
std::string nibXML;

class BadgeView : public UIKit::UIView, public NibLoadable {
public:
    // Constructors are protected, so views are made only through create.
    static std::shared_ptr<BadgeView> create(CGRect frame = {}) { return std::shared_ptr<BadgeView>(new BadgeView(frame)); }
    static std::shared_ptr<UIKit::UINib> nib() { return UIKit::UINib::createWithXML("BadgeView", nibXML); }

protected:
    using UIView::UIView;
};

class CardView : public UIKit::UIView, public NibOwnerLoadable {
public:
    static std::shared_ptr<CardView> create(CGRect frame = {}) { return std::shared_ptr<CardView>(new CardView(frame)); }
    std::weak_ptr<UIKit::UIView> badge;

protected:
    using UIView::UIView;
};

const UIKit::ClassRegistration<BadgeView, UIKit::UIView> badgeRegistration("BadgeView");
// Maps the nib property "badge" onto the weak member, so an outlet whose source is the owner can
// fill it.
const UIKit::ClassRegistration<CardView, UIKit::UIView> cardRegistration("CardView", [](auto& c) { c.outlet("badge", &CardView::badge); });

} // namespace

TEST_F(NibLoadingTest, LoadFromNibAnswersTheFirstTopLevelObjectOnlyWhenItIsOfTheClass)
{
    nibXML = R"(<nib><object class="BadgeView" id="a" frame="0 0 20 20"/><object class="UIView" id="b"/></nib>)";
    auto badge = loadFromNib<BadgeView>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->frame(), CGRect::make(0, 0, 20, 20));

    nibXML = R"(<nib><object class="UIView" id="a"/><object class="BadgeView" id="b"/></nib>)";
    // Only the first top-level object counts, so a BadgeView in second place does not help; an
    // empty nib fails with the same message.
    EXPECT_DEATH(loadFromNib<BadgeView>(), "The nib <UINib: BadgeView> expected its root view to be of type BadgeView");
    nibXML = "<nib></nib>";
    EXPECT_DEATH(loadFromNib<BadgeView>(), "The nib <UINib: BadgeView> expected its root view to be of type BadgeView");
}

TEST_F(NibLoadingTest, LoadNibContentMakesEveryTopLevelViewFillTheOwner)
{
    auto card = CardView::create(CGRect::make(0, 0, 200, 120));
    auto nib = UIKit::UINib::createWithXML("CardView", R"(<nib>
        <object class="UIView" id="back" frame="0 0 10 10"/>
        <object class="UIView" id="front" frame="5 5 10 10"/>
        <outlet source="owner" property="badge" destination="front"/>
    </nib>)");
    // The card is the nib's owner, so the outlet with source "owner" lands on card->badge.
    loadNibContent(*card, *nib);
    ASSERT_EQ(card->subviews().size(), 2u);
    EXPECT_EQ(card->badge.lock(), card->subviews()[1]); // the owner's outlet is this view's, and it lies above
    // Four edge constraints for each of the two views. The second one pins leading, so edges are
    // tied with leading and not left.
    EXPECT_EQ(card->constraints().size(), 8u);
    EXPECT_EQ(card->constraints()[1]->firstAttribute(), UIKit::NSLayoutAttribute::leading);
    card->layoutIfNeeded();
    // The nib's own 10 × 10 frames are overridden; each view ends up at the card's bounds.
    for (auto& subview : card->subviews())
        EXPECT_EQ(subview->frame(), card->bounds());

    auto empty = UIKit::UINib::createWithXML("CardView", "<nib></nib>");
    // An empty nib adds nothing and leaves the two earlier views in place.
    loadNibContent(*card, *empty);
    EXPECT_EQ(card->subviews().size(), 2u);

    // Without a nib given, the one named after the view's run-time class is read.
    EXPECT_DEATH(loadNibContent(*card), "with name 'CardView'");
}
