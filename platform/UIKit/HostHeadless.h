// HeadlessHost: runs the app without a display, on the main run loop.
//
// Used by `quillscope --headless`, by the app when no display is available,
// and by end-to-end tests and benchmarks. It launches the app (one window
// scene, made foreground active), then runs the main run loop on the real
// clock, or on the virtual clock (--virtual-clock), where time moves only
// when the automation channel's "run" command says so.
//
// Standard input is the automation channel (HostAutomationChannel.h) unless
// --no-automation is given (the window reads it only with --automation); its
// commands here are "dump" (the key window's tree), "run" {"seconds": N},
// "quit" and the input commands that every host offers (HostAutomationInput.h:
// tap, longPress, type, key, scroll, screenshot). More commands plug in
// through automation().registerCommand(). The end of standard input, "quit",
// SIGINT and SIGTERM end the app: the delegate hears applicationWillTerminate
// and run() returns 0.
//
// Main thread only. Nothing is drawn but a screenshot asked for.
#pragma once

#include "UIKit/HostAutomationChannel.h"
#include "UIKit/HostPort.h"

#include <memory>

namespace UIKit {

class HeadlessHost : public HostPort {
public:
    static std::unique_ptr<HeadlessHost> create(HostOptions);
    ~HeadlessHost() override;

    int run(UIApplication&) override;
    void requestQuit(int status = 0);
    AutomationChannel& automation() { return *m_channel; }

private:
    explicit HeadlessHost(HostOptions);
    void registerCommands();
    void watchSignals();

    HostOptions m_options;
    std::shared_ptr<AutomationChannel> m_channel;
    bool m_quit { false };
    int m_status { 0 };
};

} // namespace UIKit
