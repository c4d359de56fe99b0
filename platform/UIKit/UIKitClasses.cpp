// The platform classes that nibs can name, with the nib properties each one
// understands (labels and image views register theirs beside their code). Registered when the class registry is first used, so that a
// nib can name any of them whatever the program has linked so far.
#include "Foundation/Console.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINib.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIView.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIViewController.h"

#include <algorithm>
#include <sstream>
#include <cctype>

namespace UIKit {

// "#RRGGBB", "#RRGGBBAA", "white", "black", "clear", or a colour of the
// app's colour catalogue by name; nullopt for "nil". A catalogue name that
// is missing leaves the colour empty, as a nib does, with a line in the
// system log.
std::optional<UIColor> nibColor(const NibValue& value)
{
    const std::string& text = value.text();
    if (text == "nil")
        return std::nullopt;
    if (text == "white")
        return UIColor::white();
    if (text == "black")
        return UIColor::black();
    if (text == "clear")
        return UIColor::clear();
    // Keywords are tested before hex parsing, so "white" never reaches the parser.
    if (auto colour = parseHexColour(text))
        return colour;
    // Empty text, or a '#' string that did not parse, is reported through value.fail and is never
    // looked up as a catalogue name.
    if (text.empty() || text[0] == '#')
        value.fail("a colour: #RRGGBB, #RRGGBBAA, white, black, clear, nil or a colour name");
    // Any other word is a catalogue name. A missing one returns nullopt, the same result as "nil",
    // but with a log line.
    auto named = UIColor::named(text);
    if (!named)
        Foundation::systemLog("Could not load the \"" + text + "\" color referenced from a nib (" + value.origin() + ")");
    return named;
}

// An image of the app's resources; a missing one leaves the image empty, as a
// nib does, with a line in the system log.
std::shared_ptr<UIImage> nibImage(const NibValue& value)
{
    // Empty text and "nil" both give nullptr without logging.
    if (value.text().empty() || value.text() == "nil")
        return nullptr;
    auto image = UIImage::named(value.text());
    if (!image)
        Foundation::systemLog("Could not load the \"" + value.text() + "\" image referenced from a nib (" + value.origin() + ")");
    return image;
}

std::optional<UIControl::State> nibControlState(const std::string& suffix)
{
    // The empty suffix means normal; the button loop below relies on this for the plain property
    // names.
    if (suffix.empty() || suffix == "normal")
        return UIControl::State::normal;
    if (suffix == "highlighted")
        return UIControl::State::highlighted;
    if (suffix == "selected")
        return UIControl::State::selected;
    if (suffix == "disabled")
        return UIControl::State::disabled;
    // Unknown suffixes give nullopt.
    return std::nullopt;
}

// "system 17", "system 20 heavy" (a weight of UIFontWeight), "boldSystem 17",
// or "<family> <size>" (the system font of that size when the family is missing).
std::shared_ptr<UIFont> nibFont(const NibValue& value)
{
    // The position of the weight word is cast directly to UIFontWeight, so this order is the order
    // of that enum's values.
    static const std::vector<std::string> weights = { "ultraLight", "thin", "light", "regular", "medium", "semibold",
        "bold", "heavy", "black" };
    std::vector<std::string> words;
    // Splits on single spaces and skips empty runs: "system  20 heavy" becomes "system", "20",
    // "heavy".
    for (std::size_t start = 0; start < value.text().size();) {
        auto end = value.text().find(' ', start);
        if (end == std::string::npos)
            end = value.text().size();
        if (end > start)
            words.push_back(value.text().substr(start, end - start));
        start = end + 1;
    }
    auto size = [&](const std::string& word) {
        // Each size word is parsed as a temporary NibValue with the same name and origin, so an
        // error points at this property.
        return NibValue(value.name(), word, value.origin()).toDouble();
    };
    // "system 17" gives systemFont(17, regular). In "system 20 heavy", "heavy" is index 7 in the
    // weights list.
    if (words.size() >= 2 && words[0] == "system") {
        UIFontWeight weight = UIFontWeight::regular;
        if (words.size() == 3)
            weight = UIFontWeight(NibValue(value.name(), words[2], value.origin()).toChoice(weights));
        else if (words.size() > 3)
            value.fail("\"system <size> [weight]\" or \"<family> <size>\"");
        return UIFont::systemFont(size(words[1]), weight);
    }
    // A single word fails, except "system" with a size, which was handled above.
    if (words.size() < 2)
        value.fail("\"system <size> [weight]\" or \"<family> <size>\"");
    if (words.size() == 2 && words[0] == "boldSystem")
        return UIFont::boldSystemFont(size(words[1]));
    // The family is everything before the last space, so "Helvetica Neue 14" gives the family
    // "Helvetica Neue" and the size 14.
    std::string family = value.text().substr(0, value.text().rfind(' '));
    if (auto font = UIFont::named(family, size(words.back())))
        return font;
    // A missing family falls back to the system font at the same size, without logging.
    return UIFont::systemFont(size(words.back()));
}

// "flexibleWidth flexibleHeight": the mask's flags by name, separated by spaces ("none" for none).
static UIViewAutoresizing nibAutoresizing(const NibValue& value)
{
    static const std::pair<const char*, UIViewAutoresizing> names[] = {
        { "flexibleLeftMargin", UIViewAutoresizing::flexibleLeftMargin },
        { "flexibleWidth", UIViewAutoresizing::flexibleWidth },
        { "flexibleRightMargin", UIViewAutoresizing::flexibleRightMargin },
        { "flexibleTopMargin", UIViewAutoresizing::flexibleTopMargin },
        { "flexibleHeight", UIViewAutoresizing::flexibleHeight },
        { "flexibleBottomMargin", UIViewAutoresizing::flexibleBottomMargin },
        { "none", UIViewAutoresizing::none },
    };
    // Empty or all-blank text leaves the mask at none.
    auto mask = UIViewAutoresizing::none;
    std::istringstream words(value.text());
    std::string word;
    // Splits on whitespace: "flexibleWidth flexibleHeight" ORs both flags in. Any unknown word is
    // reported through value.fail.
    while (words >> word) {
        auto found = std::find_if(std::begin(names), std::end(names), [&](auto& entry) { return word == entry.first; });
        if (found == std::end(names))
            value.fail("autoresizing flags (flexibleWidth, flexibleHeight, flexibleLeftMargin, ...)");
        mask = mask | found->second;
    }
    return mask;
}

namespace Detail {

// Each class is registered after the parent it names; for example, UIResponder comes before
// UIView.
void registerUIKitClasses(ClassRegistry& registry)
{
    registry.registerClass<UIResponder>("UIResponder");

    // Each property key is the attribute name a nib uses, mapped to the matching setter.
    registry.registerClass<UIView, UIResponder>("UIView")
        .property("frame", [](UIView& view, const NibValue& value) { view.setFrame(value.toRect()); })
        .property("backgroundColor", [](UIView& view, const NibValue& value) { view.setBackgroundColor(nibColor(value)); })
        .property("hidden", [](UIView& view, const NibValue& value) { view.setHidden(value.toBool()); })
        .property("alpha", [](UIView& view, const NibValue& value) { view.setAlpha(value.toDouble()); })
        .property("tag", [](UIView& view, const NibValue& value) { view.setTag(value.toInteger()); })
        .property("accessibilityIdentifier",
            [](UIView& view, const NibValue& value) { view.setAccessibilityIdentifier(value.text()); })
        .property("clipsToBounds", [](UIView& view, const NibValue& value) { view.setClipsToBounds(value.toBool()); })
        .property("userInteractionEnabled",
            [](UIView& view, const NibValue& value) { view.setUserInteractionEnabled(value.toBool()); })
        .property("autoresizingMask", [](UIView& view, const NibValue& value) { view.setAutoresizingMask(nibAutoresizing(value)); })
        .property("translatesAutoresizingMaskIntoConstraints",
            [](UIView& view, const NibValue& value) { view.setTranslatesAutoresizingMaskIntoConstraints(value.toBool()); });

    registry.registerClass<UIViewController, UIResponder>("UIViewController")
        .outletSetter<UIView>("view", [](UIViewController& controller, std::shared_ptr<UIView> view) {
            controller.setView(std::move(view));
        })
        .property("title", [](UIViewController& controller, const NibValue& value) { controller.setTitle(value.text()); });
    // Registering also installs the nib loader that view controllers use to load their views from
    // nibs.
    UIViewController::setNibLoader(&UINib::loadViewControllerView);
    registry.registerClass<UITabBarController, UIViewController>("UITabBarController");

    registry.registerClass<UIControl, UIView>("UIControl")
        .property("enabled", [](UIControl& control, const NibValue& value) { control.setEnabled(value.toBool()); })
        .property("selected", [](UIControl& control, const NibValue& value) { control.setSelected(value.toBool()); })
        .property("highlighted", [](UIControl& control, const NibValue& value) { control.setHighlighted(value.toBool()); })
        .property("contentHorizontalAlignment", [](UIControl& control, const NibValue& value) {
            // As with every toChoice below, the position of the name is cast to the enum, so each
            // list keeps its enum's order.
            control.setContentHorizontalAlignment(
                UIControl::ContentHorizontalAlignment(value.toChoice({ "center", "left", "right", "fill", "leading", "trailing" })));
        })
        .property("contentVerticalAlignment", [](UIControl& control, const NibValue& value) {
            control.setContentVerticalAlignment(UIControl::ContentVerticalAlignment(value.toChoice({ "center", "top", "bottom", "fill" })));
        });

    // The builder is kept in a variable so the loop below can add per-state properties to it.
    auto button = registry.registerClass<UIButton, UIControl>("UIButton");
    button.property("tintColor", [](UIButton& b, const NibValue& value) { b.setTintColor(nibColor(value)); })
        .property("font", [](UIButton& b, const NibValue& value) { b.setTitleFont(nibFont(value)); })
        .property("contentEdgeInsets", [](UIButton& b, const NibValue& value) {
            auto insets = value.toInsets();
            // The nib's insets are copied field by field into the button's inset type.
            b.setContentEdgeInsets({ insets.top, insets.left, insets.bottom, insets.right });
        });
    // Makes "title", "title.highlighted" and so on. ".highlighted" loses its dot through substr(1)
    // and maps to State::highlighted. The dereference relies on every suffix in this list being
    // known to nibControlState.
    for (std::string suffix : { "", ".highlighted", ".selected", ".disabled" }) {
        UIControl::State state = *nibControlState(suffix.empty() ? "" : suffix.substr(1));
        // The state is captured by value, so each lambda keeps its own state.
        button.property("title" + suffix, [state](UIButton& b, const NibValue& value) { b.setTitle(value.text(), state); })
            .property("image" + suffix, [state](UIButton& b, const NibValue& value) { b.setImage(nibImage(value), state); })
            .property("backgroundImage" + suffix,
                [state](UIButton& b, const NibValue& value) { b.setBackgroundImage(nibImage(value), state); })
            .property("titleColor" + suffix,
                [state](UIButton& b, const NibValue& value) { b.setTitleColor(nibColor(value), state); });
    }

    registry.registerClass<UITextField, UIControl>("UITextField")
        .property("text", [](UITextField& field, const NibValue& value) { field.setText(value.text()); })
        .property("placeholder", [](UITextField& field, const NibValue& value) { field.setPlaceholder(value.text()); })
        .property("textColor", [](UITextField& field, const NibValue& value) { field.setTextColor(nibColor(value)); })
        .property("font", [](UITextField& field, const NibValue& value) { field.setFont(nibFont(value)); })
        .property("returnKeyType", [](UITextField& field, const NibValue& value) {
            field.setReturnKeyType(UIReturnKeyType(value.toChoice({ "default", "go", "google", "join", "next", "route",
                "search", "send", "yahoo", "done", "emergencyCall", "continue" })));
        })
        .property("keyboardType", [](UITextField& field, const NibValue& value) {
            field.setKeyboardType(UIKeyboardType(value.toChoice({ "default", "asciiCapable", "numbersAndPunctuation", "URL",
                "numberPad", "phonePad", "namePhonePad", "emailAddress", "decimalPad", "twitter", "webSearch",
                "asciiCapableNumberPad" })));
        })
        .property("clearButtonMode", [](UITextField& field, const NibValue& value) {
            field.setClearButtonMode(
                UITextFieldViewMode(value.toChoice({ "never", "whileEditing", "unlessEditing", "always" })));
        })
        .property("borderStyle", [](UITextField& field, const NibValue& value) {
            field.setBorderStyle(UITextBorderStyle(value.toChoice({ "none", "line", "bezel", "roundedRect" })));
        })
        .property("autocorrectionType", [](UITextField& field, const NibValue& value) {
            field.setAutocorrectionType(UITextAutocorrectionType(value.toChoice({ "default", "no", "yes" })));
        })
        .property("secureTextEntry", [](UITextField& field, const NibValue& value) { field.setSecureTextEntry(value.toBool()); });

    registry.registerClass<UIBarButtonItem>("UIBarButtonItem")
        .factory([] { return UIBarButtonItem::create(std::string(), UIBarButtonItem::Style::plain, nullptr, std::nullopt); })
        .property("title", [](UIBarButtonItem& item, const NibValue& value) { item.setTitle(value.text()); })
        .property("image", [](UIBarButtonItem& item, const NibValue& value) { item.setImage(nibImage(value)); })
        .property("style", [](UIBarButtonItem& item, const NibValue& value) {
            item.setStyle(UIBarButtonItem::Style(value.toChoice({ "plain", "done" })));
        })
        .property("enabled", [](UIBarButtonItem& item, const NibValue& value) { item.setEnabled(value.toBool()); })
        .property("tag", [](UIBarButtonItem& item, const NibValue& value) { item.setTag(value.toInteger()); })
        .property("accessibilityIdentifier",
            [](UIBarButtonItem& item, const NibValue& value) { item.setAccessibilityIdentifier(value.text()); });

    registry.registerClass<UIGestureRecognizer>("UIGestureRecognizer")
        .factory([] { return UIGestureRecognizer::create(nullptr, std::nullopt); })
        .property("enabled", [](UIGestureRecognizer& r, const NibValue& value) { r.setEnabled(value.toBool()); });
    registry.registerClass<UILongPressGestureRecognizer, UIGestureRecognizer>("UILongPressGestureRecognizer")
        .factory([] { return UILongPressGestureRecognizer::create(nullptr, std::nullopt); })
        .property("minimumPressDuration", [](UILongPressGestureRecognizer& r, const NibValue& value) {
            // The nib value is read as a number of seconds.
            r.setMinimumPressDuration(Foundation::Seconds(value.toDouble()));
        });

    registry.registerClass<UICollectionReusableView, UIView>("UICollectionReusableView")
        .property("reuseIdentifier",
            [](UICollectionReusableView& view, const NibValue& value) { view.setReuseIdentifier(value.text()); });
    registry.registerClass<UICollectionViewCell, UICollectionReusableView>("UICollectionViewCell");

    registry.registerClass<UITableViewCell, UIView>("UITableViewCell")
        .property("reuseIdentifier", [](UITableViewCell& cell, const NibValue& value) { cell.setReuseIdentifier(value.text()); });
    registry.registerClass<UITableViewHeaderFooterView, UIView>("UITableViewHeaderFooterView")
        .property("reuseIdentifier",
            [](UITableViewHeaderFooterView& view, const NibValue& value) { view.setReuseIdentifier(value.text()); });
    registry.registerClass<UITableView, UIView>("UITableView")
        .property("rowHeight", [](UITableView& table, const NibValue& value) { table.setRowHeight(value.toDouble()); });

    auto flowLayout = [](UICollectionView& collection, const NibValue& value) {
        // dynamic_pointer_cast yields null for any layout that is not a flow layout, and that case
        // is reported through value.fail.
        auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(collection.collectionViewLayout());
        if (!layout)
            value.fail("a collection view with a flow layout");
        return layout;
    };
    registry.registerClass<UICollectionView, UIView>("UICollectionView")
        .property("allowsSelection",
            [](UICollectionView& collection, const NibValue& value) { collection.setAllowsSelection(value.toBool()); })
        .property("allowsMultipleSelection", [](UICollectionView& collection, const NibValue& value) {
            collection.setAllowsMultipleSelection(value.toBool());
        })
        .property("itemSize", [flowLayout](UICollectionView& collection, const NibValue& value) {
            // These four properties set the collection view's flow layout, not the collection view
            // itself.
            flowLayout(collection, value)->setItemSize(value.toSize());
        })
        .property("minimumLineSpacing", [flowLayout](UICollectionView& collection, const NibValue& value) {
            flowLayout(collection, value)->setMinimumLineSpacing(value.toDouble());
        })
        .property("minimumInteritemSpacing", [flowLayout](UICollectionView& collection, const NibValue& value) {
            flowLayout(collection, value)->setMinimumInteritemSpacing(value.toDouble());
        })
        .property("sectionInset", [flowLayout](UICollectionView& collection, const NibValue& value) {
            auto insets = value.toInsets();
            flowLayout(collection, value)->setSectionInset({ insets.top, insets.left, insets.bottom, insets.right });
        });
}

} // namespace Detail

} // namespace UIKit
