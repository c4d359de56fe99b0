/*
 * Turns anchor calls into NSLayoutConstraint objects: every public form funnels into make, which
 * pairs this anchor's item and attribute with the other anchor's, or with none. The generic forms
 * fix the multiplier at 1, while the dimension forms either take one or relate to a constant
 * alone.
 */
#include "UIKit/NSLayoutAnchor.h"

namespace UIKit {

template<typename Self>
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor<Self>::make(NSLayoutRelation relation, const NSLayoutAnchorBase* other,
    CGFloat multiplier, CGFloat constant) const
{
    // With no other anchor the constraint names an empty second item and notAnAttribute, so it
    // relates this attribute to the constant only.
    if (!other)
        return NSLayoutConstraint::create(item(), attribute(), relation, {}, NSLayoutAttribute::notAnAttribute, multiplier, constant);
    return NSLayoutConstraint::create(item(), attribute(), relation, other->item(), other->attribute(), multiplier, constant);
}

template<typename Self>
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor<Self>::constraintEqualTo(const Self& other, CGFloat constant) const
{
    return make(NSLayoutRelation::equal, &other, 1, constant);
}

template<typename Self>
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor<Self>::constraintLessThanOrEqualTo(const Self& other, CGFloat constant) const
{
    return make(NSLayoutRelation::lessThanOrEqual, &other, 1, constant);
}

template<typename Self>
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor<Self>::constraintGreaterThanOrEqualTo(const Self& other, CGFloat constant) const
{
    return make(NSLayoutRelation::greaterThanOrEqual, &other, 1, constant);
}

// The member definitions live in this file, so these explicit instantiations are what other files
// link against for the three anchor types.
template class NSLayoutAnchor<NSLayoutXAxisAnchor>;
template class NSLayoutAnchor<NSLayoutYAxisAnchor>;
template class NSLayoutAnchor<NSLayoutDimension>;

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintEqualToConstant(CGFloat constant) const
{
    // Multiplier 0 and no other anchor make this self = constant, for example a height of 44.
    return make(NSLayoutRelation::equal, nullptr, 0, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualToConstant(CGFloat constant) const
{
    return make(NSLayoutRelation::lessThanOrEqual, nullptr, 0, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualToConstant(CGFloat constant) const
{
    return make(NSLayoutRelation::greaterThanOrEqual, nullptr, 0, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintEqualTo(const NSLayoutDimension& other, CGFloat multiplier, CGFloat constant) const
{
    // For example, an other dimension of 100 with multiplier 0.5 and constant 10 asks for self =
    // 60.
    return make(NSLayoutRelation::equal, &other, multiplier, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualTo(const NSLayoutDimension& other, CGFloat multiplier, CGFloat constant) const
{
    return make(NSLayoutRelation::lessThanOrEqual, &other, multiplier, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualTo(const NSLayoutDimension& other, CGFloat multiplier, CGFloat constant) const
{
    return make(NSLayoutRelation::greaterThanOrEqual, &other, multiplier, constant);
}

} // namespace UIKit
