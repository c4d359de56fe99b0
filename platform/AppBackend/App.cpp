/*
 * Keeps the process's one default App behind a mutex and builds its backend provider. The
 * parameterless configure() finds and parses the options file and stops the app with a message on
 * failure. It then hands off to configure(options, provider), which picks a provider when none is
 * given and installs the App once. defaultApp() and configuredProvider() read it back;
 * configuredProvider() stops the app when nothing is configured.
 */
#include "AppBackend/App.h"

#include "AppBackend/HttpBackendProvider.h"
#include "AppBackend/LocalBackendProvider.h"

#include "Foundation/Bundle.h"
#include "Foundation/Check.h"

#include <mutex>

namespace AppBackend {

namespace {

std::mutex& appMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<App>& defaultAppStorage()
{
    // The pointer is allocated with new and never deleted, so the App is not destroyed during
    // static destruction at exit and stays reachable by code that runs then.
    static auto* app = new std::shared_ptr<App>();
    return *app;
}

} // namespace

App::App(AppOptions options, std::shared_ptr<BackendProvider> provider)
    : m_options(std::move(options))
    , m_provider(std::move(provider))
{
}

void App::configure()
{
    auto file = AppOptions::defaultFile();
    if (!file) {
        Foundation::fatalError("AppBackend: cannot configure the default app: the options file "
                               + std::string(AppOptions::resourceName) + ".plist is missing from the app resources in "
                               + Foundation::Bundle::main().resourcePath().string());
    }
    auto options = AppOptions::fromFile(*file);
    if (!options) {
        Foundation::fatalError("AppBackend: cannot configure the default app from the options file " + file->string() + ": "
                               + options.error().localizedDescription());
    }
    configure(std::move(options.value()));
}

void App::configure(AppOptions options, std::shared_ptr<BackendProvider> provider)
{
    // The provider is chosen outside the lock; only the check and the installing of the App are
    // guarded.
    if (!provider) {
        if (options.serverURL)
            provider = HttpBackendProvider::make(*options.serverURL, options.projectID);
        else
            provider = LocalBackendProvider::make();
    }
    std::lock_guard lock(appMutex());
    QS_CHECK(!defaultAppStorage(), "AppBackend: the default app has already been configured");
    defaultAppStorage() = std::shared_ptr<App>(new App(std::move(options), std::move(provider)));
}

std::shared_ptr<App> App::defaultApp()
{
    std::lock_guard lock(appMutex());
    return defaultAppStorage();
}

BackendProvider& configuredProvider(const char* user)
{
    // The copy of the pointer lives only for this call. The returned reference stays valid because
    // the shown code never replaces or clears the default app once it is set.
    auto app = App::defaultApp();
    if (!app)
        Foundation::fatalError(std::string("AppBackend: configure the default app (App::configure) before using ") + user);
    return *app->provider();
}

} // namespace AppBackend
