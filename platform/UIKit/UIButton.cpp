#include "UIKit/UIButton.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIImage.h"

namespace UIKit {

UIButton::UIButton(CGRect frame, ButtonType type) : UIControl(frame), m_buttonType(type) { }

std::shared_ptr<UIButton> UIButton::create(CGRect frame)
{
    requireMainThread("UIButton.init");
    return std::shared_ptr<UIButton>(new UIButton(frame, ButtonType::custom));
}

std::shared_ptr<UIButton> UIButton::create(ButtonType type)
{
    requireMainThread("UIButton.init");
    return std::shared_ptr<UIButton>(new UIButton(CGRect::zero(), type));
}

template<typename Map>
typename Map::mapped_type UIButton::lookUp(const Map& map, State state)
{
    if (auto found = map.find(std::uint32_t(state)); found != map.end() && found->second)
        return found->second;
    if (auto normal = map.find(std::uint32_t(State::normal)); normal != map.end())
        return normal->second;
    return {};
}

void UIButton::setImage(std::shared_ptr<UIImage> image, State state)
{
    requireMainThread("UIButton.setImage");
    m_images[std::uint32_t(state)] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::image(State state) const { return lookUp(m_images, state); }

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, State state)
{
    requireMainThread("UIButton.setBackgroundImage");
    m_backgroundImages[std::uint32_t(state)] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::backgroundImage(State state) const { return lookUp(m_backgroundImages, state); }

void UIButton::setTitle(std::optional<std::string> title, State state)
{
    requireMainThread("UIButton.setTitle");
    m_titles[std::uint32_t(state)] = std::move(title);
    setNeedsDisplay();
}

std::optional<std::string> UIButton::title(State state) const { return lookUp(m_titles, state); }

void UIButton::setTitleColor(std::optional<UIColor> color, State state)
{
    requireMainThread("UIButton.setTitleColor");
    m_titleColors[std::uint32_t(state)] = color;
    setNeedsDisplay();
}

std::optional<UIColor> UIButton::titleColor(State state) const { return lookUp(m_titleColors, state); }

void UIButton::setTintColor(std::optional<UIColor> color)
{
    requireMainThread("UIButton.tintColor");
    m_tintColor = color;
    setNeedsDisplay();
}

void UIButton::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIControl::automationProperties(into);
    if (auto title = currentTitle())
        into["title"] = *title;
    into["hasImage"] = currentImage() != nullptr;
}

} // namespace UIKit
