// App: the app-backend stand-in's default app, configured once at launch.
//
// configure() reads the options property list from the app's resources and
// stops the app with a message naming the file when it is missing or
// malformed: the launch has no path without it. It picks the provider: the
// HTTP provider when the options name a server, the embedded local provider
// otherwise. Auth and RemoteConfig need a configured app.
//
// Main thread. Configuring twice is a programmer error.
#pragma once

#include "AppBackend/AppOptions.h"
#include "AppBackend/BackendProvider.h"

#include <memory>

namespace AppBackend {

class App {
public:
    static void configure();
    // With given options; `provider` replaces the one the options would pick
    // (tests supply scripted providers this way).
    static void configure(AppOptions, std::shared_ptr<BackendProvider> provider = nullptr);
    // The default app, or nullptr before configure().
    static std::shared_ptr<App> defaultApp();

    const AppOptions& options() const { return m_options; }
    const std::shared_ptr<BackendProvider>& provider() const { return m_provider; }

private:
    App(AppOptions, std::shared_ptr<BackendProvider>);

    AppOptions m_options;
    std::shared_ptr<BackendProvider> m_provider;
};

// The default app's provider; stops the app with `user` in the message when
// nothing is configured yet.
BackendProvider& configuredProvider(const char* user);

} // namespace AppBackend
