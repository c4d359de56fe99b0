// UIView's layer: kept apart from UIView.cpp because it belongs to drawing.
#include "QuartzCore/CALayer.h"
#include "UIKit/UIView.h"

namespace UIKit {

const std::shared_ptr<QuartzCore::CALayer>& UIView::layer() const
{
    if (!m_layer)
        m_layer = QuartzCore::CALayer::create();
    m_layer->setBounds(m_bounds);
    m_layer->setPosition(m_center);
    return m_layer;
}

} // namespace UIKit
