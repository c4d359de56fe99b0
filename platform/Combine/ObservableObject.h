// ObservableObject: a class whose published properties announce, through
// objectWillChange(), that the object is about to change.
//
// A subclass declares its published properties with itself as owner:
//
//     class OnboardingViewModel : public Combine::ObservableObject {
//     public:
//         Combine::Published<bool> isLoading { *this, false };
//     };
//
// Each assignment of such a property sends objectWillChange first, then the
// new value to the property's own subscribers, and only then stores it
// (will-set, as the platform does). Main thread, like the views that watch it.
#pragma once

#include "Combine/PassthroughSubject.h"
#include "Foundation/Error.h"

namespace Combine {

// ObservableObjectPublisher: values carry nothing but the moment.
class ObservableObjectPublisher : public PassthroughSubject<Foundation::Nothing> {
public:
    using PassthroughSubject::send;
    void send() const { send(Foundation::Nothing {}); }
};

class ObservableObject {
public:
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    const ObservableObjectPublisher& objectWillChange() const { return m_objectWillChange; }

protected:
    ObservableObject() = default;

private:
    ObservableObjectPublisher m_objectWillChange;
};

} // namespace Combine
