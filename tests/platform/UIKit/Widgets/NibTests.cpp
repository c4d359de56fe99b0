/*
 * Tests building objects from nib XML. Objects are made from their class names, given their
 * properties, wired through outlets into weak members and through actions to selectors, then woken
 * with awakeFromNib. Custom classes reach the loader only through ClassRegistration, which lists
 * the outlets and actions the XML may name. Nibs come from strings through UINib::createWithXML,
 * from a bundle folder on disk, or, for a controller with a nib name, from the folder that
 * useResources sets in the environment. Errors in the XML's shape come back from
 * NibDocument::parse with the nib name and line, while faults found during instantiation stop the
 * process, and the death tests match those messages.
 */
#include "Foundation/Bundle.h"
#include "UIKit/NibDocument.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UINib.h"
#include "WidgetsTestSupport.h"

#include <cstdlib>
#include <fstream>

using namespace UIKit;

namespace {

// A collection cell whose two outlets the cell nib fills; it counts awakeFromNib calls so a test
// can check that each instance is woken once.
class ToolCell : public UICollectionViewCell {
public:
    static std::shared_ptr<ToolCell> create(CGRect frame = {}) { return std::shared_ptr<ToolCell>(new ToolCell(frame)); }
    // Outlets are weak, so these members do not own the views they point to.
    std::weak_ptr<UIView> ivLogo;
    std::weak_ptr<UIButton> bTitle;
    int awakeCount { 0 };
    void awakeFromNib() override
    {
        UICollectionViewCell::awakeFromNib();
        ++awakeCount;
    }

protected:
    explicit ToolCell(CGRect frame) : UICollectionViewCell(frame) { }
};

class ToolsScreen : public UIViewController {
public:
    // With a nib name set, the first request for view() loads the view from that nib.
    static std::shared_ptr<ToolsScreen> make(std::optional<std::string> nibName = std::nullopt)
    {
        auto screen = std::shared_ptr<ToolsScreen>(new ToolsScreen);
        screen->setNibName(std::move(nibName));
        return screen;
    }
    std::weak_ptr<UIButton> bPip;
    std::weak_ptr<UIView> container;
    std::weak_ptr<UICollectionView> collection;
    std::vector<std::string> received;
    // Records the sender's class name, so the test can see which kind of object sent the action.
    void pipPressed(const AnyObject& sender) { received.push_back("pip:" + sender.className()); }

protected:
    ToolsScreen() = default;
};

const ClassRegistration<ToolCell, UICollectionViewCell> cellRegistration("ToolCell", [](auto& c) {
    c.outlet("ivLogo", &ToolCell::ivLogo).outlet("bTitle", &ToolCell::bTitle);
});
// The outlet and action names listed here are the ones the XML refers to; names not listed stop
// instantiation, as the death test shows for webView and sharePressed:.
const ClassRegistration<ToolsScreen, UIViewController> toolsScreenRegistration("ToolsScreen", [](auto& c) {
    c.outlet("bPip", &ToolsScreen::bPip)
        .outlet("container", &ToolsScreen::container)
        .outlet("collection", &ToolsScreen::collection)
        .action("pipPressed:", &ToolsScreen::pipPressed);
});

const char* screenNib = R"(<?xml version="1.0" encoding="UTF-8"?>
<nib>
  <object class="UIView" id="root" frame="0 0 375 667" backgroundColor="#FFFFFF">
    <object class="UIView" id="container" frame="20 80 335 400" backgroundColor="#000000CC" accessibilityIdentifier="preview"/>
    <object class="UIButton" id="pip" frame="20 500 335 50" title="Start PiP" title.selected="Stop PiP" enabled="false" tag="7"/>
    <object class="UICollectionView" id="grid" frame="0 560 375 100" minimumLineSpacing="24" sectionInset="20 20 20 20"/>
  </object>
  <outlet source="owner" property="view" destination="root"/>
  <outlet source="owner" property="bPip" destination="pip"/>
  <outlet source="owner" property="container" destination="container"/>
  <outlet source="owner" property="collection" destination="grid"/>
  <action source="pip" event="touchUpInside" target="owner" selector="pipPressed:"/>
</nib>
)";

// The top object is itself a ToolCell, so instantiating gives back the cell, and its child views
// are placed in its content view.
const char* cellNib = R"(<nib>
  <object class="ToolCell" id="cell" frame="0 0 160 190" reuseIdentifier="ToolCell">
    <object class="UIView" id="logo" frame="10 10 140 140"/>
    <object class="UIButton" id="title" frame="10 150 140 30" title="PiP Timer"/>
  </object>
  <outlet source="cell" property="ivLogo" destination="logo"/>
  <outlet source="cell" property="bTitle" destination="title"/>
</nib>
)";

class NibTest : public QuillTesting::QuillTest {
protected:
    // A bundle folder holding the given nibs, used as the main bundle.
    void useResources(const std::vector<std::pair<std::string, std::string>>& nibs)
    {
        // Each nib is written as <name>.nib.xml in the temporary folder.
        for (auto& [name, xml] : nibs)
            std::ofstream(m_resources.path() / (name + ".nib.xml")) << xml;
        // The last argument 1 overwrites any earlier value, so resource lookup points at this
        // fixture's folder.
        setenv("QUILLSCOPE_RESOURCES", m_resources.path().c_str(), 1);
    }
    QuillTesting::TemporaryDirectory m_resources;
};

TEST_F(NibTest, AControllerWithANibNameLoadsItsViewWithOutletsPropertiesAndActions)
{
    useResources({ { "ToolsScreen", screenNib } });
    auto screen = ToolsScreen::make("ToolsScreen");
    // Asking for the view triggers the nib load.
    auto view = screen->view();

    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), CGRect::make(0, 0, 375, 667));
    EXPECT_EQ(view->backgroundColor(), UIColor::white());
    auto button = screen->bPip.lock();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->superview(), view);
    EXPECT_EQ(button->title(UIControl::State::normal), "Start PiP");
    EXPECT_EQ(button->title(UIControl::State::selected), "Stop PiP");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->tag(), 7);
    auto container = screen->container.lock();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->accessibilityIdentifier(), "preview");
    // The container's colour has a fourth byte CC, and 204 / 255 = 0.8 alpha.
    EXPECT_NEAR(container->backgroundColor()->alpha(), 0.8, 1e-9);
    auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(screen->collection.lock()->collectionViewLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->minimumLineSpacing(), 24);
    EXPECT_EQ(layout->sectionInset(), (UIEdgeInsets { 20, 20, 20, 20 }));

    // The nib left the button disabled, so it is enabled before the tap; the action then receives
    // the button as sender.
    button->setEnabled(true);
    button->tap();
    EXPECT_EQ(screen->received, (std::vector<std::string> { "pip:UIButton" }));
}

TEST_F(NibTest, EachInstantiationMakesFreshObjectsAndWakesThemAfterConnecting)
{
    auto nib = UINib::createWithXML("ToolCell", cellNib);
    // Two instantiations of one nib give distinct cells, each woken exactly once after its outlets
    // were set.
    auto first = nib->instantiate();
    auto second = nib->instantiate();
    ASSERT_EQ(first.size(), 1u);
    auto cell = first[0].as<ToolCell>();
    ASSERT_TRUE(cell);
    EXPECT_NE(cell, second[0].as<ToolCell>());
    EXPECT_EQ(cell->awakeCount, 1);
    EXPECT_EQ(cell->reuseIdentifier(), "ToolCell");
    // A cell's nested views go into its content view.
    auto logo = cell->ivLogo.lock();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->superview(), cell->contentView());
    EXPECT_EQ(cell->bTitle.lock()->currentTitle(), "PiP Timer");
    EXPECT_EQ(nib->description(), "<UINib: ToolCell>");
}

TEST_F(NibTest, LabelsImageViewsAndTextFieldsTakeTheirProperties)
{
    // The objects have no ids or outlets; instantiate returns the top-level objects in document
    // order, which the indexes below rely on.
    auto objects = UINib::createWithXML("Home", R"(<nib>
      <object class="UILabel" text="Favorites" textColor="#0075FF" font="system 20" textAlignment="center" numberOfLines="0"/>
      <object class="UIImageView" contentMode="scaleAspectFit" image="no_such_image"/>
      <object class="UITextField" placeholder="Paste or Enter link" returnKeyType="search" clearButtonMode="whileEditing"
              autocorrectionType="no" font="DejaVu Sans 15"/>
    </nib>)")->instantiate();
    ASSERT_EQ(objects.size(), 3u);
    auto label = objects[0].as<UILabel>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Favorites");
    // #0075FF has a full blue byte, so blue is 1.0.
    EXPECT_NEAR(label->textColor().blue(), 1.0, 1e-9);
    EXPECT_EQ(label->font()->pointSize(), 20);
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::center);
    EXPECT_EQ(label->numberOfLines(), 0);
    auto imageView = objects[1].as<UIImageView>();
    ASSERT_TRUE(imageView);
    EXPECT_EQ(imageView->contentMode(), UIViewContentMode::scaleAspectFit);
    EXPECT_EQ(imageView->image(), nullptr); // a missing image leaves it empty
    auto field = objects[2].as<UITextField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), "Paste or Enter link");
    EXPECT_EQ(field->returnKeyType(), UIReturnKeyType::search);
    EXPECT_EQ(field->clearButtonMode(), UITextFieldViewMode::whileEditing);
    EXPECT_EQ(field->autocorrectionType(), UITextAutocorrectionType::no);
    // The font attribute is a family followed by a size; the system family and a named family both
    // give the size written.
    EXPECT_EQ(field->font()->pointSize(), 15);
}

TEST_F(NibTest, NibFilesAreFoundInTheGivenBundle)
{
    QuillTesting::TemporaryDirectory folder;
    std::ofstream(folder.path() / "ToolCell.nib.xml") << cellNib;
    // The nib is found as ToolCell.nib.xml inside the bundle made from the folder.
    auto nib = UINib::create("ToolCell", Foundation::Bundle::make(folder.path()));
    EXPECT_TRUE(nib->instantiate().at(0).as<ToolCell>());
}

TEST_F(NibTest, DocumentShapeErrorsAreReportedWithTheirLine)
{
    struct Case {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        { "<nib><object class=\"UIView\"", "Broken:1:" },
        { "<views/>", "the root element must be <nib>" },
        { "<nib>\n<object id=\"a\"/></nib>", "Broken:2: <object> needs a class" },
        { "<nib><object class=\"UIView\" id=\"a\"/><object class=\"UIView\" id=\"a\"/></nib>", "used twice" },
        { "<nib><object class=\"UIView\" id=\"owner\"/></nib>", "reserved" },
        { "<nib><outlet source=\"owner\" property=\"view\" destination=\"nowhere\"/></nib>", "names an unknown object" },
        { "<nib><action source=\"owner\" target=\"owner\"/></nib>", "needs source, target and selector" },
        { "<nib><button/></nib>", "unexpected element <button>" },
    };
    for (auto& test : cases) {
        auto parsed = NibDocument::parse(test.xml, "Broken");
        ASSERT_FALSE(parsed.ok()) << test.xml;
        EXPECT_NE(parsed.error().localizedDescription().find(test.message), std::string::npos)
            << parsed.error().localizedDescription();
    }
}

TEST_F(NibTest, ExternalEntitiesAreNotExpanded)
{
    QuillTesting::TemporaryDirectory folder;
    std::ofstream(folder.path() / "secret.txt") << "secret";
    // The document declares an external entity naming a file with known contents and uses that
    // entity as the button title.
    std::string xml = "<!DOCTYPE nib [<!ENTITY leak SYSTEM \"" + (folder.path() / "secret.txt").string()
        + "\">]><nib><object class=\"UIButton\" title=\"&leak;\"/></nib>";
    auto parsed = NibDocument::parse(xml, "Entities");
    // Either outcome passes: the document may be rejected, or parsed with the entity left
    // unexpanded, so that the title does not contain the file's text.
    if (parsed.ok()) {
        ASSERT_EQ(parsed.value().objects.size(), 1u);
        EXPECT_EQ(parsed.value().objects[0].properties.at(0).text().find("secret"), std::string::npos);
    }
}

using NibDeathTest = NibTest;

TEST_F(NibDeathTest, ResourceFaultsStopTheAppNamingTheNibAndLine)
{
    auto owner = ToolsScreen::make();
    // Each load instantiates with owner as the file's owner, so owner outlets and actions are
    // resolved against ToolsScreen's registration.
    auto load = [&](const std::string& xml) { UINib::createWithXML("Faulty", xml)->instantiate(AnyObject(owner)); };
    // Unknown classes, unknown outlets or actions, outlet type mismatches, bad values, unknown
    // properties and bad constraints all stop the process during instantiation; in each message
    // the line counts the newlines in that XML.
    EXPECT_DEATH(load("<nib>\n<object class=\"UIViewX\"/></nib>"), "Nib Faulty:2: unknown class UIViewX");
    EXPECT_DEATH(load("<nib><object class=\"UIView\" id=\"v\"/>\n<outlet source=\"owner\" property=\"webView\" destination=\"v\"/></nib>"),
        "Nib Faulty:2: ToolsScreen has no outlet 'webView' \\(this class is not key value coding-compliant for the key webView\\)");
    // bPip holds a UIButton, so wiring a plain UIView into it is refused.
    EXPECT_DEATH(load("<nib><object class=\"UIView\" id=\"v\"/><outlet source=\"owner\" property=\"bPip\" destination=\"v\"/></nib>"),
        "Outlet 'bPip' of ToolsScreen cannot hold a UIView");
    EXPECT_DEATH(load("<nib><object class=\"UIButton\" id=\"b\"/>\n<action source=\"b\" event=\"touchUpInside\" target=\"owner\" selector=\"sharePressed:\"/></nib>"),
        "Nib Faulty:2: ToolsScreen has no action sharePressed:");
    EXPECT_DEATH(load("<nib>\n<object class=\"UIView\" frame=\"0 0 wide 10\"/></nib>"),
        "Nib Faulty:2: property 'frame' has the value \"0 0 wide 10\", expected four numbers");
    EXPECT_DEATH(load("<nib>\n<object class=\"UIView\" colour=\"red\"/></nib>"), "Nib Faulty:2: UIView has no property 'colour'");
    // A nib name with no file in the bundle stops the process at instantiate, naming the bundle
    // and the nib.
    EXPECT_DEATH(UINib::create("NoSuchNib")->instantiate(), "Could not load NIB in bundle: '.*' with name 'NoSuchNib'");
    EXPECT_DEATH(load("<nib><object class=\"UIView\" id=\"v\"/>\n<constraint first=\"v.middle\" second=\"v.top\"/></nib>"),
        "Nib Faulty:2: constraint 'v.middle': unknown attribute middle");
    // A constraint with only a first side is allowed only for a width or a height.
    EXPECT_DEATH(load("<nib><object class=\"UIView\" id=\"v\"/>\n<constraint first=\"v.top\" constant=\"8\"/></nib>"),
        "Nib Faulty:2: constraint 'v.top' without a second side must be a width or a height");
}

TEST_F(NibDeathTest, AControllerNibThatDoesNotSetTheViewStops)
{
    useResources({ { "Viewless", "<nib><object class=\"UIView\"/></nib>" } });
    auto screen = ToolsScreen::make("Viewless");
    // The nib parses and instantiates, but it never sets the owner's view outlet, so the
    // controller's view() stops the process.
    EXPECT_DEATH(screen->view(), "loaded the \"Viewless\" nib but the view outlet was not set");
}

} // namespace
