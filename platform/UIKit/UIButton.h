// UIButton: a control with a title and an image per control state.
//
// Images, titles and title colours are kept per state (normal, highlighted,
// disabled, selected and their combinations). Asking for a state that has
// none set answers the normal state's, as the platform does; current*() read
// the value for the button's present state. The button keeps the values only:
// painting them is the drawing layer's job.
//
// Main thread only.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace UIKit {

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

    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UIButton(CGRect frame, ButtonType);

private:
    template<typename Map>
    static typename Map::mapped_type lookUp(const Map& map, State state);

    ButtonType m_buttonType;
    std::map<std::uint32_t, std::shared_ptr<UIImage>> m_images;
    std::map<std::uint32_t, std::shared_ptr<UIImage>> m_backgroundImages;
    std::map<std::uint32_t, std::optional<std::string>> m_titles;
    std::map<std::uint32_t, std::optional<UIColor>> m_titleColors;
    std::optional<UIColor> m_tintColor;
};

} // namespace UIKit
