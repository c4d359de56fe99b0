// ClassRegistry: the run-time class table that nibs and target-action need.
//
// C++ has no classes by name, no selectors and no key-value coding, so each
// class that a nib names, that receives actions or that has outlets registers
// itself here once: its name, its superclass, how to make one (for nibs),
// its actions (selector name -> member function), its outlets (name -> setter)
// and the nib properties it understands (name -> setter). Lookups walk the
// superclass chain, so a subclass inherits what its superclasses registered
// and can override an entry by registering the same name.
//
// Registration usually happens once at start-up through a ClassRegistration
// object at namespace scope in the class's .cpp, named after the class (a unity
// build compiles several of a library's sources as one):
//
//   const UIKit::ClassRegistration<BrowserViewController, UIKit::UIViewController> browserViewControllerRegistration(
//       "BrowserViewController", [](auto& c) {
//           c.outlet("webView", &BrowserViewController::webView)
//               .action("pipPressed:", &BrowserViewController::pipPressed)
//               .action("backPressed", &BrowserViewController::backPressed);
//       });
//
// Actions may take nothing, the sender as an AnyObject, or the sender as a
// std::shared_ptr<S> (nullptr when the sender is no S). Outlets may be
// std::weak_ptr<V> or std::shared_ptr<V> members, or a setter function.
//
// Faults in the app's wiring stop the app with the platform's own wording:
// an action the receiver does not have is an "unrecognized selector", an
// outlet it does not have is "not key value coding-compliant for the key".
//
// Registration is thread-safe; sending actions and setting outlets belong to
// the main thread like the rest of UIKit.
#pragma once

#include "UIKit/AnyObject.h"
#include "UIKit/NibValue.h"
#include "UIKit/Selector.h"

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace UIKit {

class ClassInfo {
public:
    using ActionFunction = std::function<void(void* self, const AnyObject& sender)>;
    using OutletFunction = std::function<void(void* self, const AnyObject& value)>;
    using PropertyFunction = std::function<void(void* self, const NibValue& value)>;

    const std::string& name() const { return m_name; }
    std::type_index type() const { return m_type; }
    // The registered superclass, or nullptr for a root class.
    const ClassInfo* superclass() const;
    bool isSubclassOf(const ClassInfo& other) const;   // true for itself
    bool canInstantiate() const { return static_cast<bool>(m_make); }

private:
    friend class ClassRegistry;
    template<typename T>
    friend class ClassBuilder;
    friend void* Detail::castObject(const std::type_info&, void*, const std::type_info&);

    ClassInfo(std::string name, std::type_index type) : m_name(std::move(name)), m_type(type) { }

    std::string m_name;
    std::type_index m_type;
    std::optional<std::type_index> m_superType;
    void* (*m_upcast)(void*) { nullptr };
    UIResponder* (*m_responderOf)(void*) { nullptr };
    void* (*m_fromResponder)(UIResponder*) { nullptr };
    std::function<AnyObject()> m_make;
    std::function<void(void*)> m_awakeFromNib;
    std::map<std::string, ActionFunction, std::less<>> m_actions;
    std::map<std::string, OutletFunction, std::less<>> m_outlets;
    std::map<std::string, PropertyFunction, std::less<>> m_properties;
    mutable const ClassInfo* m_superclassCache { nullptr };
};

template<typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : m_info(info) { }

    // An action member taking the sender as std::shared_ptr<S> (possibly of a base class of T).
    template<typename C, typename S>
    ClassBuilder& action(std::string selector, void (C::*method)(std::shared_ptr<S>))
    {
        static_assert(std::is_base_of_v<C, T>);
        m_info.m_actions[std::move(selector)] = [method](void* self, const AnyObject& sender) {
            (static_cast<T*>(self)->*method)(sender.as<S>());
        };
        return *this;
    }
    // Anything callable with (T&) or (T&, const AnyObject& sender): member
    // function pointers of T or of a base, lambdas.
    template<typename F>
    ClassBuilder& action(std::string selector, F function)
    {
        static_assert(std::is_invocable_v<F, T&> || std::is_invocable_v<F, T&, const AnyObject&>,
            "an action takes nothing, the sender as AnyObject, or the sender as std::shared_ptr<S>");
        m_info.m_actions[std::move(selector)] = [function](void* self, const AnyObject& sender) {
            T& object = *static_cast<T*>(self);
            if constexpr (std::is_invocable_v<F, T&>)
                std::invoke(function, object);
            else
                std::invoke(function, object, sender);
        };
        return *this;
    }

    template<typename C, typename V>
    ClassBuilder& outlet(std::string name, std::weak_ptr<V> C::*member)
    {
        static_assert(std::is_base_of_v<C, T>);
        return outletSetter<V>(std::move(name), [member](T& object, std::shared_ptr<V> value) { object.*member = value; });
    }
    template<typename C, typename V>
    ClassBuilder& outlet(std::string name, std::shared_ptr<V> C::*member)
    {
        static_assert(std::is_base_of_v<C, T>);
        return outletSetter<V>(std::move(name), [member](T& object, std::shared_ptr<V> value) { object.*member = std::move(value); });
    }
    // A setter taking the connected object typed as V; connecting an object of
    // another class stops the app.
    template<typename V>
    ClassBuilder& outletSetter(std::string name, std::function<void(T&, std::shared_ptr<V>)> setter)
    {
        std::string outletName = name;
        std::string className = m_info.m_name;
        m_info.m_outlets[std::move(name)] = [setter, outletName, className](void* self, const AnyObject& value) {
            auto typed = value.as<V>();
            if (value && !typed)
                failOutletType(className, outletName, value);
            setter(*static_cast<T*>(self), typed);
        };
        return *this;
    }

    ClassBuilder& property(std::string name, std::function<void(T&, const NibValue&)> setter)
    {
        m_info.m_properties[std::move(name)] = [setter](void* self, const NibValue& value) {
            setter(*static_cast<T*>(self), value);
        };
        return *this;
    }

    // How a nib makes an instance. By default T::create() (or T::create(CGRect)) when T has one.
    ClassBuilder& factory(std::function<std::shared_ptr<T>()> make)
    {
        m_info.m_make = [make] { return AnyObject(make()); };
        return *this;
    }

private:
    [[noreturn]] static void failOutletType(const std::string& className, const std::string& outlet, const AnyObject& value);

    ClassInfo& m_info;
};

class ClassRegistry {
public:
    static ClassRegistry& shared();

    // Registers T under `name` with the superclass Super (void for a root
    // class); registering T again returns the same entry to add to.
    template<typename T, typename Super = void>
    ClassBuilder<T> registerClass(std::string name);

    const ClassInfo* classNamed(std::string_view name) const;
    const ClassInfo* classOf(const std::type_info&) const;
    const ClassInfo* classOf(std::type_index) const;
    // The nearest registered class of the object (its own or a superclass).
    const ClassInfo* classOf(const AnyObject&) const;

    // A new instance of the named class; nullptr when the class is unknown or
    // cannot be made.
    AnyObject instantiate(std::string_view className) const;

    bool respondsToSelector(const AnyObject& target, const Selector&) const;
    // Sends the action; a target that does not have it stops the app.
    void perform(const AnyObject& target, const Selector&, const AnyObject& sender) const;

    bool hasOutlet(const AnyObject& object, std::string_view name) const;
    // Sets the outlet; an object without it stops the app.
    void setOutlet(const AnyObject& object, std::string_view name, const AnyObject& value) const;

    bool hasProperty(const AnyObject& object, std::string_view name) const;
    // Applies a nib property; an object that does not know it stops the app.
    void setProperty(const AnyObject& object, const NibValue& value) const;

    // Runs the nearest awakeFromNib() of the object's class chain, if any.
    void awakeFromNib(const AnyObject& object) const;

private:
    struct Located {
        const ClassInfo* info { nullptr };
        void* self { nullptr };
    };

    ClassRegistry() = default;
    ClassInfo& entry(std::string name, std::type_index type);
    // Starting point of lookups: the object's class if registered, else the
    // nearest registered superclass.
    Located locate(const AnyObject& object) const;
    template<typename Map>
    std::pair<const typename Map::mapped_type*, void*> find(const AnyObject& object, std::string_view key,
        Map ClassInfo::*member) const;

    friend class ClassInfo;
    friend void* Detail::castObject(const std::type_info&, void*, const std::type_info&);
    friend std::string Detail::classNameOf(const std::type_info&, const std::type_info&);

    mutable std::recursive_mutex m_mutex;
    std::map<std::type_index, std::unique_ptr<ClassInfo>> m_byType;
    std::map<std::string, ClassInfo*, std::less<>> m_byName;
    // For responders of unregistered classes: their nearest registered class.
    mutable std::map<std::type_index, const ClassInfo*> m_nearest;
};

namespace Detail {
// The platform's own classes (UIKitClasses.cpp), registered with the registry.
void registerUIKitClasses(ClassRegistry&);
[[noreturn]] void failOutletType(const std::string& className, const std::string& outlet, const AnyObject& value);
}

template<typename T>
void ClassBuilder<T>::failOutletType(const std::string& className, const std::string& outlet, const AnyObject& value)
{
    Detail::failOutletType(className, outlet, value);
}

template<typename T, typename Super>
ClassBuilder<T> ClassRegistry::registerClass(std::string name)
{
    static_assert(std::is_polymorphic_v<T>, "registered classes need virtual functions");
    ClassInfo& info = entry(std::move(name), typeid(T));
    std::lock_guard lock(m_mutex);
    if constexpr (!std::is_void_v<Super>) {
        static_assert(std::is_base_of_v<Super, T>, "Super must be a base class of T");
        info.m_superType = std::type_index(typeid(Super));
        info.m_upcast = [](void* self) -> void* { return static_cast<Super*>(static_cast<T*>(self)); };
    }
    if constexpr (std::is_base_of_v<UIResponder, T>) {
        info.m_responderOf = [](void* self) -> UIResponder* { return static_cast<T*>(self); };
        info.m_fromResponder = [](UIResponder* responder) -> void* {
            T* typed = dynamic_cast<T*>(responder);
            return typed;
        };
    }
    if (!info.m_make && !std::is_abstract_v<T>) {
        // Only a factory of T's own: an inherited create() would make the superclass.
        if constexpr (requires { { T::create() } -> std::same_as<std::shared_ptr<T>>; })
            info.m_make = [] { return AnyObject(T::create()); };
        else if constexpr (requires { { T::create(CoreGraphics::CGRect {}) } -> std::same_as<std::shared_ptr<T>>; })
            info.m_make = [] { return AnyObject(T::create(CoreGraphics::CGRect {})); };
    }
    if constexpr (requires(T& object) { object.awakeFromNib(); })
        info.m_awakeFromNib = [](void* self) { static_cast<T*>(self)->awakeFromNib(); };
    return ClassBuilder<T>(info);
}

// Registers a class at start-up from namespace scope (see the top of this file).
template<typename T, typename Super = void>
struct ClassRegistration {
    explicit ClassRegistration(std::string name, const std::function<void(ClassBuilder<T>&)>& configure = {})
    {
        auto builder = ClassRegistry::shared().registerClass<T, Super>(std::move(name));
        if (configure)
            configure(builder);
    }
};

} // namespace UIKit
