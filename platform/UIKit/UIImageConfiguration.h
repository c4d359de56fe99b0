// UIImageConfiguration: the traits an image is asked for with. The symbol
// configuration carries a point size and a scale; a bitmap image of the app's
// resources keeps the configuration it was loaded with (configuration()) and
// its pixels as they are. Immutable values behind shared pointers.
#pragma once

#include "CoreGraphics/Geometry.h"

#include <memory>

namespace UIKit {

class UIImageConfiguration {
public:
    virtual ~UIImageConfiguration() = default;

protected:
    UIImageConfiguration() = default;
};

class UIImageSymbolConfiguration : public UIImageConfiguration {
public:
    enum class Scale { unspecified, small, medium, large };
    static std::shared_ptr<const UIImageSymbolConfiguration> withPointSize(CoreGraphics::CGFloat pointSize, Scale scale = Scale::unspecified)
    {
        return std::shared_ptr<const UIImageSymbolConfiguration>(new UIImageSymbolConfiguration(pointSize, scale));
    }
    CoreGraphics::CGFloat pointSize() const { return m_pointSize; }
    Scale scale() const { return m_scale; }

private:
    UIImageSymbolConfiguration(CoreGraphics::CGFloat pointSize, Scale scale) : m_pointSize(pointSize), m_scale(scale) { }
    CoreGraphics::CGFloat m_pointSize;
    Scale m_scale;
};

} // namespace UIKit
