#include "UIKit/HostPort.h"

#include "UIKit/UIApplication.h"

#include <string_view>

namespace UIKit {

namespace {

HostPort::Factory& desktopSlot()
{
    static HostPort::Factory factory;
    return factory;
}

} // namespace

HostOptions HostOptions::parse(int argc, char** argv)
{
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--headless") {
            options.kind = HostKind::Headless;
        } else if (argument == "--virtual-clock") {
            options.kind = HostKind::Headless;
            options.clock = Foundation::ClockKind::Virtual;
        } else if (argument == "--no-automation") {
            options.automation = AutomationInput::None;
        } else {
            options.arguments.emplace_back(argument);
        }
    }
    return options;
}

HostPort::~HostPort() = default;

void HostPort::registerDesktopHost(Factory factory)
{
    desktopSlot() = std::move(factory);
}

const HostPort::Factory& HostPort::desktopHost()
{
    return desktopSlot();
}

void HostPort::launch(UIApplication& application)
{
    application.finishLaunching();
    auto scene = application.connectScene(UISceneSessionRole::windowApplication);
    application.activate(scene);
}

} // namespace UIKit
