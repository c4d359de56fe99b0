#include "UIKit/UIApplicationMain.h"

#include "Foundation/Bundle.h"
#include "Foundation/PendingWrites.h"
#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/HostHeadless.h"
#include "UIKit/HostPort.h"
#include "UIKit/UIApplication.h"

#include <cstdio>
#include <cstdlib>

namespace UIKit {

namespace {

// How long the end of the process waits for queued file writes (a disk that
// hangs must not keep the app from quitting).
constexpr Foundation::Seconds pendingWritesGrace { 5 };

bool displayAvailable()
{
    for (const char* name : { "WAYLAND_DISPLAY", "DISPLAY" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

std::unique_ptr<HostPort> chooseHost(const HostOptions& options)
{
    if (options.kind == HostKind::Headless)
        return HeadlessHost::create(options);
    if (!HostPort::desktopHost()) {
        std::fprintf(stderr, "quillscope: the desktop window is not built yet; running headless\n");
        return HeadlessHost::create(options);
    }
    if (!displayAvailable()) {
        std::fprintf(stderr, "quillscope: no display (DISPLAY and WAYLAND_DISPLAY are unset); running headless\n");
        return HeadlessHost::create(options);
    }
    if (auto host = HostPort::desktopHost()(options))
        return host;
    std::fprintf(stderr, "quillscope: cannot open the display; running headless\n");
    return HeadlessHost::create(options);
}

} // namespace

int UIApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName,
    std::optional<std::string> delegateClassName)
{
    auto options = HostOptions::parse(argc, argv);
    if (options.query == HostOptions::Query::Help) {
        std::fputs(HostOptions::usage(), stdout);
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (options.query == HostOptions::Query::Version) {
        auto text = [](const char* key) {
            auto* value = Foundation::Bundle::main().objectForInfoDictionaryKey(key);
            auto* string = value ? value->asString() : nullptr;
            return string ? *string : std::string("?");
        };
        auto name = text("CFBundleDisplayName");
        std::printf("%s %s (build %s)\n", name.c_str(), text("CFBundleShortVersionString").c_str(), text("CFBundleVersion").c_str());
        std::fflush(nullptr);
        std::_Exit(0);
    }
    Foundation::RunLoop::setUpMain(options.clock);

    UIApplication::setClassFactory([](const std::string& name) {
        return ClassRegistry::shared().instantiate(name).as<UIResponder>();
    });
    UISceneManifest::shared().load(Foundation::Value(Foundation::Bundle::main().infoDictionary()));

    std::shared_ptr<UIApplication> application;
    if (principalClassName) {
        application = std::dynamic_pointer_cast<UIApplication>(UIApplication::instantiate(*principalClassName));
        if (!application)
            Foundation::fatalError("Unable to instantiate the UIApplication subclass instance. No class named "
                + *principalClassName + " is loaded.");
    } else {
        application = UIApplication::create();
    }
    UIApplication::setShared(application);

    if (delegateClassName) {
        auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(UIApplication::instantiate(*delegateClassName));
        if (!delegate)
            Foundation::fatalError("Unable to instantiate the UIApplication delegate instance. No class named "
                + *delegateClassName + " is loaded.");
        application->setDelegate(std::move(delegate));
    }

    auto host = chooseHost(options);
    int status = host->run(*application);

    // Like the platform's, this never returns: background work still in
    // flight (a sign-in, a store write on a global queue) must not meet the
    // static objects that returning from main() would destroy under it. File
    // writes already queued finish first, so what the app activated or
    // created just before it quit is there at the next launch.
    if (!Foundation::PendingWrites::waitForAll(pendingWritesGrace))
        std::fprintf(stderr, "quillscope: %zu file writes did not finish in time and may be lost\n", Foundation::PendingWrites::count());
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace UIKit
