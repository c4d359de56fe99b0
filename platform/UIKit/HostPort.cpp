/*
 * Parses the host options from the command line, holds the single desktop-host factory slot, and
 * runs the launch steps that every host shares. The desktop host stores its factory through
 * registerDesktopHost, and desktopHost reads it back; both go through one function-local static.
 */
#include "UIKit/HostPort.h"

#include "UIKit/UIApplication.h"

#include <string_view>

namespace UIKit {

namespace {

HostPort::Factory& desktopSlot()
{
    // A function-local static is built on first use, so a registration from another file's static
    // initialiser never sees an unconstructed factory.
    static HostPort::Factory factory;
    return factory;
}

} // namespace

HostOptions HostOptions::parse(int argc, char** argv)
{
    HostOptions options;
    // Starts at 1 to skip the program name; options are read left to right, so of two conflicting
    // ones the later wins.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--headless") {
            options.kind = HostKind::Headless;
        } else if (argument == "--virtual-clock") {
            // --virtual-clock forces headless, so "--virtual-clock" alone needs no "--headless".
            options.kind = HostKind::Headless;
            options.clock = Foundation::ClockKind::Virtual;
        } else if (argument == "--automation") {
            options.automation = AutomationInput::StandardInput;
        } else if (argument == "--no-automation") {
            options.automation = AutomationInput::None;
        } else if (argument == "--help" || argument == "-h") {
            options.query = HostOptions::Query::Help;
        } else if (argument == "--version") {
            // Help outranks version in either order: "--help --version" and "--version --help"
            // both give Query::Help.
            if (options.query == HostOptions::Query::None)
                options.query = HostOptions::Query::Version;
        } else {
            // Anything unrecognised is kept in its original order for the app; this includes "-x"
            // style flags.
            options.arguments.emplace_back(argument);
        }
    }
    return options;
}

const char* HostOptions::usage()
{
    return "Usage: quillscope [OPTION...]\n"
           "A web browser built around picture-in-picture.\n"
           "\n"
           "Opens the app's window when a display is there; runs headless otherwise.\n"
           "Headless, standard input is an automation channel (one JSON request per\n"
           "line); the window reads it only with --automation.\n"
           "\n"
           "  --headless        run without a window, even on a display\n"
           "  --virtual-clock   run headless on a virtual clock that moves only when told to\n"
           "  --automation      read automation requests from standard input, also in the window\n"
           "  --no-automation   do not read automation requests from standard input\n"
           "  --help            show this help and exit\n"
           "  --version         show the version and exit\n";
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
    // The order matters: launching finishes first, then one window-application scene is connected,
    // then that scene is activated.
    application.finishLaunching();
    auto scene = application.connectScene(UISceneSessionRole::windowApplication);
    application.activate(scene);
}

} // namespace UIKit
