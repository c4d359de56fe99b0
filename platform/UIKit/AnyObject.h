// AnyObject and WeakObject: a reference to an object of any registered class,
// the way the platform's id does it.
//
// Nibs, target-action and outlets handle objects whose class they only know
// by name. An AnyObject keeps the object alive and answers as<T>(): "is it a
// T, and if so, here it is". For responders (views, controllers) that is a
// dynamic_cast; for other objects (bar button items, gesture recognisers) it
// walks the superclass chain that the class registry (ClassRegistry.h) holds,
// from the object's dynamic type, else from the type it was handed over as.
//
// WeakObject is the non-owning form (targets of controls and gesture
// recognisers are held weakly, as the platform does).
//
// Plain values; not thread-safe beyond what std::shared_ptr gives.
#pragma once

#include "UIKit/UIResponder.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace UIKit {

namespace Detail {
// Converts `object` (a pointer to an object of exact type `from`) to a pointer
// to its `to` part, following registered superclasses; nullptr when `to` is
// not among them. Implemented by the class registry.
void* castObject(const std::type_info& from, void* object, const std::type_info& to);
std::string classNameOf(const std::type_info& dynamicType, const std::type_info& staticType);
} // namespace Detail

class WeakObject;

class AnyObject {
public:
    AnyObject() = default;
    AnyObject(std::nullptr_t) { }

    template<typename T>
    AnyObject(const std::shared_ptr<T>& object)
    {
        static_assert(std::is_polymorphic_v<T>, "AnyObject needs a class with virtual functions");
        if (!object)
            return;
        using Plain = std::remove_cv_t<T>;
        Plain* typed = const_cast<Plain*>(object.get());
        m_staticType = &typeid(Plain);
        m_dynamicType = &typeid(*typed);
        m_static = std::shared_ptr<void>(object, static_cast<void*>(typed));
        m_mostDerived = dynamic_cast<void*>(typed);
        if constexpr (std::is_base_of_v<UIResponder, Plain>)
            m_responder = typed;
    }

    explicit operator bool() const { return m_static != nullptr; }

    // The object as a T when it is one (its class or a subclass), otherwise nullptr.
    template<typename T>
    std::shared_ptr<T> as() const
    {
        if (!m_static)
            return nullptr;
        if constexpr (std::is_polymorphic_v<T>) {
            if (m_responder) {
                T* typed = dynamic_cast<T*>(m_responder);
                return typed ? std::shared_ptr<T>(m_static, typed) : nullptr;
            }
        }
        void* pointer = nullptr;
        if (*m_staticType == typeid(T))
            pointer = m_static.get();
        else if (*m_dynamicType == typeid(T))
            pointer = m_mostDerived;
        else if (!(pointer = Detail::castObject(*m_dynamicType, m_mostDerived, typeid(T))))
            pointer = Detail::castObject(*m_staticType, m_static.get(), typeid(T));
        if (!pointer)
            return nullptr;
        return std::shared_ptr<T>(m_static, static_cast<T*>(pointer));
    }

    template<typename T>
    bool isKindOf() const { return as<T>() != nullptr; }

    // The registered name of the object's class (the nearest registered type),
    // or the C++ type name when neither type is registered. Empty for nil.
    std::string className() const
    {
        return m_static ? Detail::classNameOf(*m_dynamicType, *m_staticType) : std::string();
    }

    // The object's address as a whole; equal for two references to one object.
    const void* identity() const { return m_mostDerived; }
    bool operator==(const AnyObject& other) const { return identity() == other.identity(); }

    const std::type_info* dynamicType() const { return m_dynamicType; }
    UIResponder* responder() const { return m_responder; }

private:
    friend class WeakObject;
    friend class ClassRegistry;

    std::shared_ptr<void> m_static;   // points at the object's part of the static type
    void* m_mostDerived { nullptr };
    UIResponder* m_responder { nullptr };
    const std::type_info* m_staticType { nullptr };
    const std::type_info* m_dynamicType { nullptr };
};

class WeakObject {
public:
    WeakObject() = default;
    WeakObject(std::nullptr_t) { }
    WeakObject(const AnyObject& object)
        : m_static(object.m_static)
        , m_mostDerived(object.m_mostDerived)
        , m_responder(object.m_responder)
        , m_staticType(object.m_staticType)
        , m_dynamicType(object.m_dynamicType)
    {
    }
    template<typename T>
    WeakObject(const std::shared_ptr<T>& object) : WeakObject(AnyObject(object)) { }

    AnyObject lock() const
    {
        AnyObject object;
        object.m_static = m_static.lock();
        if (object.m_static) {
            object.m_mostDerived = m_mostDerived;
            object.m_responder = m_responder;
            object.m_staticType = m_staticType;
            object.m_dynamicType = m_dynamicType;
        }
        return object;
    }
    bool expired() const { return m_static.expired(); }
    // Whether this refers to that very object, alive: one made later at a
    // dead object's address is another object (its ownership differs).
    bool refersTo(const AnyObject& object) const
    {
        return object && m_mostDerived == object.m_mostDerived && !m_static.owner_before(object.m_static)
            && !object.m_static.owner_before(m_static) && !expired();
    }
    // Whether this ever referred to an object (it may have gone since).
    bool wasSet() const { return m_staticType != nullptr; }
    const void* identity() const { return m_mostDerived; }

private:
    std::weak_ptr<void> m_static;
    void* m_mostDerived { nullptr };
    UIResponder* m_responder { nullptr };
    const std::type_info* m_staticType { nullptr };
    const std::type_info* m_dynamicType { nullptr };
};

} // namespace UIKit
