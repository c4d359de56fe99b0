/*
 * Keeps the process-wide first responder in one weak slot and derives a responder's printed class
 * name from its dynamic type. becomeFirstResponder checks canBecomeFirstResponder, asks the
 * current holder to resign, and only then stores a weak reference to itself; resignFirstResponder
 * clears the slot only when this object holds it. Because the slot is weak, a destroyed first
 * responder leaves it empty and currentFirstResponder then returns nullptr.
 */
#include "UIKit/UIResponder.h"

#include "UIKit/MainThread.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace UIKit {

namespace {

// A function-local static, so the slot exists on first use whatever the static initialization
// order; weak, so holding first responder never keeps an object alive.
std::weak_ptr<UIResponder>& firstResponderSlot()
{
    static std::weak_ptr<UIResponder> slot;
    return slot;
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

UIResponder::~UIResponder() = default;

std::string platformClassName(const char* mangledTypeName)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer; when it fails (non-zero status) the mangled text
    // is used as is, and free accepts the null pointer.
    char* demangled = abi::__cxa_demangle(mangledTypeName, nullptr, nullptr, &status);
    std::string full = (status == 0 && demangled) ? demangled : mangledTypeName;
    std::free(demangled);

    // Removed first because its spaces and parentheses would stop the identifier scan below,
    // leaving text behind.
    const std::string anonymous = "(anonymous namespace)::";
    for (auto at = full.find(anonymous); at != std::string::npos; at = full.find(anonymous))
        full.erase(at, anonymous.size());

    // Drop every "Qualifier::" so that "SwiftUI::UIHostingController<Quillscope::SplashView>"
    // reads "UIHostingController<SplashView>".
    std::string result;
    result.reserve(full.size());
    // On each "::" the identifier just copied is popped back off the result. Trace "A::B<C::D>":
    // copy "A", pop it; copy "B<C", pop "C" (stops at '<'); copy "D>", giving "B<D>".
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            while (!result.empty() && isIdentifierChar(result.back()))
                result.pop_back();
            ++i;
            continue;
        }
        result.push_back(full[i]);
    }
    return result;
}

std::string UIResponder::className() const
{
    return platformClassName(typeid(*this).name());
}

bool UIResponder::becomeFirstResponder()
{
    requireMainThread("UIResponder.becomeFirstResponder");
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // The current holder may refuse by returning false from an override, and then this responder
    // does not take over.
    if (auto current = currentFirstResponder(); current && !current->resignFirstResponder())
        return false;
    // weak_from_this needs the object to be owned by a std::shared_ptr, which the create()
    // factories provide.
    firstResponderSlot() = weak_from_this();
    return true;
}

bool UIResponder::resignFirstResponder()
{
    requireMainThread("UIResponder.resignFirstResponder");
    // Resigning when not first responder changes nothing and still returns true.
    if (isFirstResponder())
        firstResponderSlot().reset();
    return true;
}

bool UIResponder::isFirstResponder() const
{
    auto current = firstResponderSlot().lock();
    return current && current.get() == this;
}

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder()
{
    return firstResponderSlot().lock();
}

} // namespace UIKit
