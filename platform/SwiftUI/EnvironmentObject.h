// EnvironmentObject<T>: reads the observable object of type T that an
// ancestor put into the environment (View::environmentObject). Declare it as
// a field of an app view and read it in body():
//
//     struct OnboardingContentView {
//         SwiftUI::EnvironmentObject<OnboardingViewModel> viewModel;
//         SwiftUI::View body() const;   // viewModel->page.get() ...
//     };
//
// Reading it anywhere but in a body, or where no ancestor supplied a T,
// stops the app, as the framework does. The hosting view re-renders when the
// object announces a change (objectWillChange). Main thread only.
#pragma once

#include "Foundation/Check.h"
#include "SwiftUI/View.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>

namespace SwiftUI {

template<typename T>
class EnvironmentObject {
public:
    T& operator*() const { return *object(); }
    T* operator->() const { return object().get(); }

    std::shared_ptr<T> object() const
    {
        const Environment* environment = currentEnvironment();
        if (environment) {
            auto found = environment->objects.find(std::type_index(typeid(T)));
            if (found != environment->objects.end())
                return std::static_pointer_cast<T>(found->second);
        }
        Foundation::fatalError(std::string("No ObservableObject of type ") + typeName()
            + " found. A View.environmentObject(_:) for it may be missing as an ancestor of this view.");
    }

private:
    static std::string typeName()
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : typeid(T).name();
        std::free(demangled);
        auto colons = name.rfind("::");
        return colons == std::string::npos ? name : name.substr(colons + 2);
    }
};

} // namespace SwiftUI
