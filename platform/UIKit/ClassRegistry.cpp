/*
 * Keeps one process-wide registry of classes, found by name or by C++ type, and uses it to act on
 * AnyObject values by name. locate picks the registered class that best describes an object and
 * the pointer to that class's part of it. find then walks up the superclass chain from there,
 * converting the pointer with each class's upcast, until a class has the action, outlet or
 * property asked for. perform, setOutlet and setProperty end the program when nothing is found,
 * while the respondsToSelector and has queries only report. Lookups hold the registry mutex, and
 * superclass and nearest-class answers are cached.
 */
#include "UIKit/ClassRegistry.h"

#include "Foundation/Console.h"

#include "Foundation/Check.h"

namespace UIKit {

namespace Detail {
void registerUIKitClasses(ClassRegistry&); // UIKitClasses.cpp
}

ClassRegistry& ClassRegistry::shared()
{
    // Never destroyed: registrations made at start-up outlive main().
    static ClassRegistry* registry = [] {
        auto* made = new ClassRegistry;
        Detail::registerUIKitClasses(*made);
        return made;
    }();
    return *registry;
}

// Registering a type again under its own name returns the existing entry. A second name for one
// type, or one name for two types, fails the check.
ClassInfo& ClassRegistry::entry(std::string name, std::type_index type)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_byType.find(type); found != m_byType.end()) {
        QS_CHECK(found->second->m_name == name,
            "Class registered twice under different names: " + found->second->m_name + " and " + name);
        return *found->second;
    }
    QS_CHECK(m_byName.find(name) == m_byName.end(), "Two classes registered under the name " + name);
    auto info = std::unique_ptr<ClassInfo>(new ClassInfo(name, type));
    ClassInfo& result = *info;
    m_byName[name] = info.get();
    m_byType.emplace(type, std::move(info));
    // A new class may now be a nearer match for a dynamic type cached earlier, including one
    // cached with no match, so the whole cache is dropped.
    m_nearest.clear();
    return result;
}

const ClassInfo* ClassInfo::superclass() const
{
    if (!m_superType)
        return nullptr;
    // An unregistered superclass leaves the cache null, so the lookup is tried again on the next
    // call.
    if (!m_superclassCache)
        m_superclassCache = ClassRegistry::shared().classOf(*m_superType);
    return m_superclassCache;
}

bool ClassInfo::isSubclassOf(const ClassInfo& other) const
{
    for (const ClassInfo* info = this; info; info = info->superclass()) {
        if (info == &other)
            return true;
    }
    return false;
}

const ClassInfo* ClassRegistry::classNamed(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

const ClassInfo* ClassRegistry::classOf(std::type_index type) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_byType.find(type);
    return found == m_byType.end() ? nullptr : found->second.get();
}

const ClassInfo* ClassRegistry::classOf(const std::type_info& type) const
{
    return classOf(std::type_index(type));
}

namespace {

// Counts the class and all its registered ancestors. For a chain of three classes ending at a
// root, the result is 3.
std::size_t depth(const ClassInfo* info)
{
    std::size_t result = 0;
    for (; info; info = info->superclass())
        ++result;
    return result;
}

} // namespace

// Tries these in order: the exact dynamic type, then (for responders only) the deepest registered
// class that accepts the responder, then the static type the object was handed over as. Nil, or no
// match at all, gives an empty result.
ClassRegistry::Located ClassRegistry::locate(const AnyObject& object) const
{
    if (!object)
        return {};
    if (auto* info = classOf(*object.m_dynamicType))
        return { info, object.m_mostDerived };
    if (object.m_responder) {
        std::lock_guard lock(m_mutex);
        std::type_index dynamicType(*object.m_dynamicType);
        auto cached = m_nearest.find(dynamicType);
        const ClassInfo* nearest = nullptr;
        if (cached != m_nearest.end()) {
            nearest = cached->second;
        } else {
            // A strict greater-than, so of two matches with equal depth the first one met in the
            // map wins.
            std::size_t bestDepth = 0;
            for (auto& [type, info] : m_byType) {
                if (!info->m_fromResponder || !info->m_fromResponder(object.m_responder))
                    continue;
                if (auto d = depth(info.get()); d > bestDepth) {
                    bestDepth = d;
                    nearest = info.get();
                }
            }
            // A miss is cached as nullptr too; entry() clears this cache on each registration.
            m_nearest[dynamicType] = nearest;
        }
        if (nearest)
            return { nearest, nearest->m_fromResponder(object.m_responder) };
    }
    if (auto* info = classOf(*object.m_staticType))
        return { info, object.m_static.get() };
    return {};
}

const ClassInfo* ClassRegistry::classOf(const AnyObject& object) const
{
    return locate(object).info;
}

// Stops at the first class without an upcast, even if it has a superclass, because its pointer
// could not be converted for the superclass.
template<typename Map>
std::pair<const typename Map::mapped_type*, void*> ClassRegistry::find(const AnyObject& object, std::string_view key,
    Map ClassInfo::*member) const
{
    auto [info, self] = locate(object);
    while (info) {
        auto& map = info->*member;
        if (auto found = map.find(key); found != map.end())
            return { &found->second, self };
        if (!info->m_upcast)
            break;
        self = info->m_upcast(self);
        info = info->superclass();
    }
    return { nullptr, nullptr };
}

AnyObject ClassRegistry::instantiate(std::string_view className) const
{
    auto* info = classNamed(className);
    if (!info || !info->m_make)
        return nullptr;
    return info->m_make();
}

bool ClassRegistry::respondsToSelector(const AnyObject& target, const Selector& selector) const
{
    return find(target, selector.name(), &ClassInfo::m_actions).first != nullptr;
}

void ClassRegistry::perform(const AnyObject& target, const Selector& selector, const AnyObject& sender) const
{
    // A nil target is a silent no-op here, whereas setOutlet and setProperty fail their checks on
    // nil.
    if (!target)
        return;
    auto [action, self] = find(target, selector.name(), &ClassInfo::m_actions);
    if (!action)
        Foundation::fatalError("-[" + target.className() + " " + selector.name() + "]: unrecognized selector sent to instance");
    (*action)(self, sender);
}

bool ClassRegistry::hasOutlet(const AnyObject& object, std::string_view name) const
{
    return find(object, name, &ClassInfo::m_outlets).first != nullptr;
}

void ClassRegistry::setOutlet(const AnyObject& object, std::string_view name, const AnyObject& value) const
{
    QS_CHECK(static_cast<bool>(object), "setOutlet on nil");
    auto [setter, self] = find(object, name, &ClassInfo::m_outlets);
    if (!setter)
        Foundation::fatalError("[<" + object.className() + "> setValue:forUndefinedKey:]: this class is not key value "
                               "coding-compliant for the key " + std::string(name) + ".");
    (*setter)(self, value);
}

bool ClassRegistry::hasProperty(const AnyObject& object, std::string_view name) const
{
    return find(object, name, &ClassInfo::m_properties).first != nullptr;
}

void ClassRegistry::setProperty(const AnyObject& object, const NibValue& value) const
{
    QS_CHECK(static_cast<bool>(object), "setProperty on nil");
    auto [setter, self] = find(object, value.name(), &ClassInfo::m_properties);
    if (!setter)
        Foundation::fatalError("Nib " + value.origin() + ": " + object.className() + " has no property '" + value.name() + "'");
    (*setter)(self, value);
}

// Runs only the nearest class's awakeFromNib, which is expected to call its superclass's
// implementation itself.
void ClassRegistry::awakeFromNib(const AnyObject& object) const
{
    auto [info, self] = locate(object);
    while (info) {
        if (info->m_awakeFromNib) {
            UIResponder* responder = object.responder();
            // The flag is cleared before the call so that a true left over from an earlier object
            // is not read as this call having reached the base.
            if (responder)
                responder->m_awakeFromNibReachedBase = false;
            info->m_awakeFromNib(self);
            if (responder && !responder->m_awakeFromNibReachedBase)
                Foundation::systemLog(responder->className() + ".awakeFromNib() did not call the superclass's implementation");
            return;
        }
        if (!info->m_upcast)
            return;
        self = info->m_upcast(self);
        info = info->superclass();
    }
}

namespace Detail {

// Starts only from the exact type `from`; if that type is unregistered, the result is nullptr
// without any walk.
void* castObject(const std::type_info& from, void* object, const std::type_info& to)
{
    const ClassInfo* info = ClassRegistry::shared().classOf(from);
    std::type_index target(to);
    while (info && object) {
        if (info->type() == target)
            return object;
        if (!info->m_upcast)
            return nullptr;
        object = info->m_upcast(object);
        info = info->superclass();
    }
    return nullptr;
}

// Only the dynamic type is looked up, and the static type is ignored. Otherwise the name comes
// from platformClassName applied to the C++ type name.
std::string classNameOf(const std::type_info& dynamicType, const std::type_info&)
{
    if (auto* info = ClassRegistry::shared().classOf(dynamicType))
        return info->name();
    return platformClassName(dynamicType.name());
}

void failOutletType(const std::string& className, const std::string& outlet, const AnyObject& value)
{
    Foundation::fatalError("Outlet '" + outlet + "' of " + className + " cannot hold a " + value.className());
}

} // namespace Detail

} // namespace UIKit
