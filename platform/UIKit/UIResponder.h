// UIResponder: the base of every UIKit object that takes part in event
// handling: views, view controllers, windows, the application and the app's
// delegates.
//
// Main thread only. Responders are reference objects: they are made through
// the create() factories of their classes and held by std::shared_ptr, so a
// responder can always hand out shared or weak references to itself. The
// responder chain here is only the `next` links; events travel along it when
// a host delivers them.
#pragma once

#include <memory>
#include <string>

namespace UIKit {

class ClassRegistry;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder();

    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;

    // The next responder in the chain (a view's controller or superview, a
    // controller's parent, a window's scene, ...); nullptr at the end.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    // The class name without namespaces, as the platform prints it
    // ("UIView", "SceneDelegate", "UIHostingController<SplashView>"). Read from
    // the dynamic type, so subclasses get their own name without overriding.
    virtual std::string className() const;

    // First responder (the object that receives typed text). At most one per
    // process; a responder only becomes first responder when it says it can.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<UIResponder> currentFirstResponder();

    // Sent by a nib to each object it made, once every object is made and
    // connected. Overrides call the superclass's first; a nib reports one
    // that does not to the system log.
    virtual void awakeFromNib() { m_awakeFromNibReachedBase = true; }

    // This object, typed; nullptr when it is not a T.
    template<typename T>
    std::shared_ptr<T> sharedAs() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    template<typename T>
    std::shared_ptr<const T> sharedAs() const { return std::dynamic_pointer_cast<const T>(shared_from_this()); }

protected:
    UIResponder() = default;

private:
    friend class ClassRegistry;
    bool m_awakeFromNibReachedBase { false };
};

// The platform's name of a C++ type: namespaces dropped, template arguments kept.
std::string platformClassName(const char* mangledTypeName);

} // namespace UIKit
