// UIButton: a control with a title and an image per control state.
//
// Images, titles and title colours are kept per state (normal, highlighted,
// disabled, selected and their combinations). Asking for a state that has
// none set answers the normal state's, as the platform does; current*() read
// the value for the button's present state.
//
// It draws what its present state asks for: the background image stretched
// over its bounds, then the image and the title side by side (image first)
// in the bounds less contentEdgeInsets, placed as a group by the content
// alignments (centred by default). The image keeps its size unless it does
// not fit, then it shrinks to fit with its aspect ratio; the title is one
// line in titleFont(), cut in the middle when it is too wide. Template images
// (alwaysTemplate, or automatic ones in a system button) take the tint
// colour. A title without a colour of its own is white in a custom button and
// in the tint colour in a system button. A system button fades its title and
// image while highlighted and greys them while disabled; a custom button
// darkens its image while highlighted and lightens it while disabled
// (adjustsImageWhenHighlighted / adjustsImageWhenDisabled).
//
// Main thread only.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIGeometry.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UIFont;
class UIImage;

class UIButton : public UIControl {
public:
    enum class ButtonType { custom, system, detailDisclosure, infoLight, infoDark, contactAdd, close };

    static std::shared_ptr<UIButton> create(CGRect frame = CGRect::zero());
    static std::shared_ptr<UIButton> create(ButtonType);

    ButtonType buttonType() const { return m_buttonType; }

    void setImage(std::shared_ptr<UIImage> image, State state);
    std::shared_ptr<UIImage> image(State state) const;
    std::shared_ptr<UIImage> currentImage() const { return image(this->state()); }

    void setBackgroundImage(std::shared_ptr<UIImage> image, State state);
    std::shared_ptr<UIImage> backgroundImage(State state) const;
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImage(this->state()); }

    void setTitle(std::optional<std::string> title, State state);
    std::optional<std::string> title(State state) const;
    std::optional<std::string> currentTitle() const { return title(this->state()); }

    void setTitleColor(std::optional<UIColor> color, State state);
    std::optional<UIColor> titleColor(State state) const;
    std::optional<UIColor> currentTitleColor() const { return titleColor(this->state()); }

    // The colour of template images and of a system button's title.
    const std::optional<UIColor>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor> color);

    // The title's font (the platform's titleLabel.font): the system font of
    // size 15 unless set; nullptr restores it.
    const std::shared_ptr<UIFont>& titleFont() const { return m_titleFont; }
    void setTitleFont(std::shared_ptr<UIFont> font);
    UIEdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return m_adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    // Where the present state's content goes, in bounds coordinates (empty
    // rectangles when there is no image or no title).
    CGRect contentRectForBounds(CGRect bounds) const;
    CGRect imageRectForContentRect(CGRect contentRect) const;
    CGRect titleRectForContentRect(CGRect contentRect) const;

    void draw(CoreGraphics::CGContext&, CGRect) override;
    CGSize intrinsicContentSize() const override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UIButton(CGRect frame, ButtonType);

private:
    template<typename Map>
    static typename Map::mapped_type lookUp(const Map& map, State state);

    struct ContentLayout {
        CGRect image;
        CGRect title;
    };
    ContentLayout layOutContent(CGRect contentRect) const;
    bool drawsImageAsTemplate(const UIImage&) const;
    UIColor effectiveTintColor() const;
    UIColor effectiveTitleColor() const;
    void contentDidChange();

    ButtonType m_buttonType;
    std::map<std::uint32_t, std::shared_ptr<UIImage>> m_images;
    std::map<std::uint32_t, std::shared_ptr<UIImage>> m_backgroundImages;
    std::map<std::uint32_t, std::optional<std::string>> m_titles;
    std::map<std::uint32_t, std::optional<UIColor>> m_titleColors;
    std::optional<UIColor> m_tintColor;
    std::shared_ptr<UIFont> m_titleFont;
    UIEdgeInsets m_contentEdgeInsets;
    bool m_adjustsImageWhenHighlighted { true };
    bool m_adjustsImageWhenDisabled { true };
};

} // namespace UIKit
