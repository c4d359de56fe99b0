// UIImageView: a view that shows an image, placed by its content mode.
// Main thread only.
#pragma once

#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

#include <memory>
#include <optional>

namespace UIKit {

enum class UIViewContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center, top, bottom, left, right };

class UIImageView : public UIView {
public:
    static std::shared_ptr<UIImageView> create(CGRect frame = CGRect::zero());
    static std::shared_ptr<UIImageView> create(std::shared_ptr<UIImage> image);

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage>);
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode);
    // The colour of template images (alwaysTemplate): their shape painted in
    // it. Without one they are painted in systemBlue. Other images keep their colours.
    const std::optional<UIColor>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor>);

    // Where the image lands within `bounds` for a content mode.
    static CGRect imageRect(UIViewContentMode, CGRect bounds, CGSize imageSize);

    void draw(CoreGraphics::CGContext&, CGRect) override;
    CGSize intrinsicContentSize() const override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UIImageView(CGRect frame);

private:
    std::shared_ptr<UIImage> m_image;
    UIViewContentMode m_contentMode { UIViewContentMode::scaleToFill };
    std::optional<UIColor> m_tintColor;
};

} // namespace UIKit
