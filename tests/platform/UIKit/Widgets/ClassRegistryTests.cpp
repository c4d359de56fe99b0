/*
 * Tests the class registry. ClassRegistration objects at namespace scope record each class's name,
 * its superclass, its named actions and its outlets. AnyObject and ClassRegistry use these records
 * to cast, to call actions by selector, to set outlets by name and to create instances by name.
 * Item and SpecialItem stand for classes that are not responders, while Widget, Screen and
 * DetailScreen are responders. UnregisteredScreen shows that an unregistered responder subclass
 * still reaches its registered bases' entries. The death tests pin the wording of wiring faults.
 */
#include "UIKit/ClassRegistry.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

using namespace UIKit;

namespace {

// A non-responder family (like bar button items) and a responder family
// (like controllers), registered the way app classes register themselves.
class Item {
public:
    // The virtual destructor makes Item polymorphic, so a SpecialItem held through an Item pointer
    // keeps its dynamic type.
    virtual ~Item() = default;
};
class SpecialItem : public Item {
public:
    // instantiate("SpecialItem") produces its object through this create.
    static std::shared_ptr<SpecialItem> create() { return std::make_shared<SpecialItem>(); }
};

class Widget : public UIResponder {
public:
    static std::shared_ptr<Widget> create() { return std::shared_ptr<Widget>(new Widget); }
};

class Screen : public UIResponder {
public:
    std::vector<std::string> calls;
    // A weak outlet: setOutlet stores the widget without owning it, so the test keeps its own
    // reference.
    std::weak_ptr<Widget> button;
    std::shared_ptr<Item> item;
    void backPressed() { calls.push_back("back"); }
    // The sender arrives empty when it is not an Item, as the Widget sender in the action test
    // shows with "share:nil".
    void sharePressed(std::shared_ptr<Item> sender) { calls.push_back(sender ? "share:item" : "share:nil"); }
    // Virtual, so the entry registered as &Screen::toggle calls DetailScreen's override on a
    // DetailScreen object.
    virtual void toggle() { calls.push_back("Screen.toggle"); }
};

class DetailScreen : public Screen {
public:
    void toggle() override { calls.push_back("DetailScreen.toggle"); }
    void bookmarkPressed(const AnyObject& sender) { calls.push_back("bookmark:" + sender.className()); }
};

// Not registered: reaches Screen's entries through its registered base.
class UnregisteredScreen : public DetailScreen { };

const ClassRegistration<Item> itemRegistration("Item");
// The second template argument names the registered superclass; Item is registered with none.
const ClassRegistration<SpecialItem, Item> specialItemRegistration("SpecialItem");
const ClassRegistration<Widget> widgetRegistration("Widget");
const ClassRegistration<Screen> screenRegistration("Screen", [](auto& c) {
    c.action("backPressed", &Screen::backPressed)
        .action("sharePressed:", &Screen::sharePressed)
        .action("toggle", &Screen::toggle)
        .outlet("button", &Screen::button)
        .outlet("item", &Screen::item);
});
// DetailScreen adds only bookmarkPressed:; backPressed, sharePressed:, toggle and both outlets
// come from Screen's entry.
const ClassRegistration<DetailScreen, Screen> detailRegistration("DetailScreen", [](auto& c) {
    c.action("bookmarkPressed:", &DetailScreen::bookmarkPressed);
});

class ClassRegistryTest : public QuillTesting::QuillTest { };

TEST_F(ClassRegistryTest, AnyObjectCastsAlongRegisteredSuperclassesAndByDynamicCastForResponders)
{
    // The pointer is cast up to Item, yet as<SpecialItem> succeeds and className reports the
    // dynamic class.
    AnyObject special(std::static_pointer_cast<Item>(SpecialItem::create()));
    EXPECT_TRUE(special.as<SpecialItem>());
    EXPECT_TRUE(special.as<Item>());
    EXPECT_FALSE(special.as<Widget>());
    EXPECT_EQ(special.className(), "SpecialItem");

    // UnregisteredScreen has no registration, yet casting to it through the responder pointer
    // works.
    auto screen = std::make_shared<UnregisteredScreen>();
    AnyObject asResponder(std::static_pointer_cast<UIResponder>(screen));
    EXPECT_EQ(asResponder.as<UnregisteredScreen>().get(), screen.get());
    EXPECT_EQ(asResponder.as<Screen>().get(), screen.get());
    EXPECT_FALSE(asResponder.as<Widget>());
    EXPECT_EQ(asResponder.className(), "UnregisteredScreen");
    // Equality compares the object, not the static type of the pointer the AnyObject was built
    // from.
    EXPECT_EQ(asResponder, AnyObject(screen));

    // The WeakObject does not keep the screen alive: it still locks while screen holds the object,
    // fails after reset, and wasSet separates an expired object from one never set.
    WeakObject weak(asResponder);
    asResponder = nullptr;
    EXPECT_TRUE(weak.lock());
    screen.reset();
    EXPECT_FALSE(weak.lock());
    EXPECT_TRUE(weak.wasSet());
}

TEST_F(ClassRegistryTest, ActionsResolveThroughTheSuperclassChainWithOverrides)
{
    auto screen = std::make_shared<UnregisteredScreen>();
    auto& registry = ClassRegistry::shared();
    AnyObject target(std::static_pointer_cast<UIResponder>(screen));
    AnyObject item(SpecialItem::create());

    registry.perform(target, Selector("backPressed"), nullptr);
    registry.perform(target, Selector("sharePressed:"), item);
    // A Widget is not an Item, so sharePressed: receives an empty sender and logs "share:nil".
    registry.perform(target, Selector("sharePressed:"), AnyObject(Widget::create()));
    registry.perform(target, Selector("toggle"), nullptr);
    registry.perform(target, Selector("bookmarkPressed:"), item);
    EXPECT_EQ(screen->calls, (std::vector<std::string> { "back", "share:item", "share:nil", "DetailScreen.toggle",
                                 "bookmark:SpecialItem" }));
    EXPECT_TRUE(registry.respondsToSelector(target, Selector("toggle")));
    // The trailing colon is part of the selector, so "toggle:" is a different selector and is not
    // found.
    EXPECT_FALSE(registry.respondsToSelector(target, Selector("toggle:")));
    // className gave "UnregisteredScreen", but classOf gives the nearest registered class.
    EXPECT_EQ(registry.classOf(target)->name(), "DetailScreen");
    EXPECT_TRUE(registry.classOf(target)->isSubclassOf(*registry.classNamed("Screen")));
}

TEST_F(ClassRegistryTest, OutletsAreSetByNameAndTyped)
{
    auto screen = std::make_shared<DetailScreen>();
    auto widget = Widget::create();
    auto& registry = ClassRegistry::shared();
    registry.setOutlet(AnyObject(screen), "button", AnyObject(widget));
    // The outlet is typed as Item, so a SpecialItem is accepted through its registered superclass.
    registry.setOutlet(AnyObject(screen), "item", AnyObject(SpecialItem::create()));
    EXPECT_EQ(screen->button.lock(), widget);
    EXPECT_TRUE(std::dynamic_pointer_cast<SpecialItem>(screen->item));
    // nullptr clears the outlet.
    registry.setOutlet(AnyObject(screen), "item", nullptr);
    EXPECT_FALSE(screen->item);
}

TEST_F(ClassRegistryTest, InstantiatesByNameOnlyWithTheClassOwnFactory)
{
    auto& registry = ClassRegistry::shared();
    EXPECT_TRUE(registry.instantiate("SpecialItem").as<SpecialItem>());
    EXPECT_TRUE(registry.instantiate("Widget").as<Widget>());
    EXPECT_FALSE(registry.instantiate("Screen"));     // no create()
    EXPECT_FALSE(registry.instantiate("NoSuchClass"));
}

using ClassRegistryDeathTest = ClassRegistryTest;

TEST_F(ClassRegistryDeathTest, WiringFaultsStopWithThePlatformWording)
{
    auto screen = std::make_shared<DetailScreen>();
    auto& registry = ClassRegistry::shared();
    // EXPECT_DEATH takes a regular expression, so the square brackets and parentheses of the
    // message are escaped.
    EXPECT_DEATH(registry.perform(AnyObject(screen), Selector("missingPressed:"), nullptr),
        "-\\[DetailScreen missingPressed:\\]: unrecognized selector sent to instance");
    EXPECT_DEATH(registry.setOutlet(AnyObject(screen), "webView", nullptr),
        "\\[<DetailScreen> setValue:forUndefinedKey:\\]: this class is not key value coding-compliant for the key webView.");
    // A SpecialItem is not a Widget, so the weak Widget outlet rejects it; the message names
    // Screen, the class that declared the outlet.
    EXPECT_DEATH(registry.setOutlet(AnyObject(screen), "button", AnyObject(SpecialItem::create())),
        "Outlet 'button' of Screen cannot hold a SpecialItem");
}

} // namespace
