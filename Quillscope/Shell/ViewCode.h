// The view-construction protocols: ViewCode (a view hierarchy built in code
// in fixed steps), Reusable (a cell class names its own reuse identifier),
// NibLoadable (a whole view out of the nib named after its class) and
// NibOwnerLoadable (a view filled with that nib's content, as its owner).
//
// ViewCode's steps are virtual, so they always run the most-derived class's
// implementation. A C++ constructor cannot reach an override, so classes
// that run the steps while being made do it in two phases: their create()
// constructs the object, then runs the steps (see ViewCodableView.h).
// The identifiers and nib names are type names without namespaces
// (`Quillscope::ProfileCell` → "ProfileCell"); a class may declare its own
// static `reuseIdentifier()` or `nib()` instead. Main thread only.
#pragma once

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UINib.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIView.h"

#include "Foundation/Check.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Quillscope {

class ViewCode {
public:
    virtual ~ViewCode() = default;

    // Adds the subviews.
    virtual void buildViewHierarchy() = 0;
    // Makes and activates the layout constraints.
    virtual void setupConstraints() = 0;
    // The whole construction: the three steps in order.
    virtual void setupView()
    {
        buildViewHierarchy();
        setupConstraints();
        setupAdditionalConfiguration();
    }
    // Everything else (colours, texts, targets); nothing by default.
    virtual void setupAdditionalConfiguration() { }
};

// Markers: a class adopts a protocol by deriving from it.
class Reusable { };
class NibLoadable { };
class NibOwnerLoadable { };

// T's name as declared, without namespaces.
template<typename T>
std::string typeName()
{
    return UIKit::platformClassName(typeid(T).name());
}

template<typename T>
concept HasOwnReuseIdentifier = requires { { T::reuseIdentifier() } -> std::convertible_to<std::string>; };
template<typename T>
concept HasOwnNib = requires { { T::nib() } -> std::convertible_to<std::shared_ptr<UIKit::UINib>>; };

template<typename T>
    requires std::is_base_of_v<Reusable, T>
std::string reuseIdentifier()
{
    if constexpr (HasOwnReuseIdentifier<T>)
        return T::reuseIdentifier();
    else
        return typeName<T>();
}

// The nib named after T, in the main bundle (the bundle of the app's code); not read yet.
template<typename T>
    requires(std::is_base_of_v<NibLoadable, T> || std::is_base_of_v<NibOwnerLoadable, T>)
std::shared_ptr<UIKit::UINib> nib()
{
    if constexpr (HasOwnNib<T>)
        return T::nib();
    else
        return UIKit::UINib::create(typeName<T>());
}

// A new T from its nib: the nib's first top-level object, which must be a T.
template<typename T>
    requires std::is_base_of_v<NibLoadable, T>
std::shared_ptr<T> loadFromNib()
{
    auto objects = nib<T>()->instantiate();
    if (!objects.empty()) {
        if (auto view = objects.front().template as<T>())
            return view;
    }
    Foundation::fatalError("The nib " + nib<T>()->description() + " expected its root view to be of type " + typeName<T>());
}

// Adds the content of the nib named after the view's run-time class: each
// top-level view becomes a subview filling the view (top, leading, bottom,
// trailing), and the nib's owner connections land on the view itself. Every
// call adds a further copy; objects that are not views are skipped.
void loadNibContent(UIKit::UIView&);
// The same with a given nib.
void loadNibContent(UIKit::UIView&, const UIKit::UINib&);

} // namespace Quillscope
