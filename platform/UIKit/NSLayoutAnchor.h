// Layout anchors: one attribute of a view or layout guide, from which
// constraints are made with `a.constraintEqualTo(b, constant)` and the like.
//
// Anchors are values: two anchors are equal when they name the same
// attribute of the same item. The three axes are separate types, so a
// horizontal anchor cannot be related to a vertical one or to a dimension.
// Made constraints are not active yet (set isActive or activate them).
#pragma once

#include "UIKit/NSLayoutConstraint.h"

namespace UIKit {

// Any anchor: the item and the attribute.
class NSLayoutAnchorBase {
public:
    NSLayoutAnchorBase(LayoutItem item, NSLayoutAttribute attribute)
        : m_item(std::move(item))
        , m_attribute(attribute)
    {
    }
    const LayoutItem& item() const { return m_item; }
    NSLayoutAttribute attribute() const { return m_attribute; }
    bool operator==(const NSLayoutAnchorBase& other) const
    {
        return m_item == other.m_item && m_attribute == other.m_attribute;
    }

private:
    LayoutItem m_item;
    NSLayoutAttribute m_attribute;
};

template<typename Self>
class NSLayoutAnchor : public NSLayoutAnchorBase {
public:
    using NSLayoutAnchorBase::NSLayoutAnchorBase;
    // self = other + constant, self <= other + constant, self >= other + constant.
    std::shared_ptr<NSLayoutConstraint> constraintEqualTo(const Self& other, CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const Self& other, CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const Self& other, CGFloat constant = 0) const;

protected:
    std::shared_ptr<NSLayoutConstraint> make(NSLayoutRelation, const NSLayoutAnchorBase* other, CGFloat multiplier, CGFloat constant) const;
};

class NSLayoutXAxisAnchor : public NSLayoutAnchor<NSLayoutXAxisAnchor> {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutYAxisAnchor : public NSLayoutAnchor<NSLayoutYAxisAnchor> {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutDimension : public NSLayoutAnchor<NSLayoutDimension> {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
    using NSLayoutAnchor::constraintEqualTo;
    using NSLayoutAnchor::constraintLessThanOrEqualTo;
    using NSLayoutAnchor::constraintGreaterThanOrEqualTo;
    // self relation constant.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToConstant(CGFloat) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat) const;
    // self relation other × multiplier + constant.
    std::shared_ptr<NSLayoutConstraint> constraintEqualTo(const NSLayoutDimension& other, CGFloat multiplier, CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const NSLayoutDimension& other, CGFloat multiplier, CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const NSLayoutDimension& other, CGFloat multiplier, CGFloat constant) const;
};

} // namespace UIKit
