#include "UIKit/HostHeadless.h"

#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"
#include "UIKit/HostAutomationInput.h"
#include "UIKit/HostAutomationLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIApplication.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace UIKit {

namespace {

// The host that a signal should end; main thread only.
HeadlessHost* s_runningHost = nullptr;


} // namespace

std::unique_ptr<HeadlessHost> HeadlessHost::create(HostOptions options)
{
    requireMainThread("HeadlessHost.init");
    return std::unique_ptr<HeadlessHost>(new HeadlessHost(std::move(options)));
}

HeadlessHost::HeadlessHost(HostOptions options)
    : m_options(std::move(options))
    , m_channel(AutomationChannel::create())
{
    registerCommands();
}

HeadlessHost::~HeadlessHost()
{
    m_channel->close();
    if (s_runningHost == this)
        s_runningHost = nullptr;
}

void HeadlessHost::registerCommands()
{
    registerLoopCommands(*m_channel, [this] { requestQuit(0); });
    registerInputCommands(*m_channel);
}

void HeadlessHost::requestQuit(int status)
{
    requireMainThread("HeadlessHost.requestQuit");
    if (m_quit)
        return;
    m_quit = true;
    m_status = status;
    Foundation::RunLoop::main().stop();
}

void HeadlessHost::watchSignals()
{
    // SIGINT and SIGTERM end the app through the run loop, so that it ends
    // the same way as on "quit". Libraries start threads of their own before
    // main() runs, so the signal may land on any thread: the handler only
    // writes to a pipe, and one thread of ours turns that into a quit request.
    static int pipeEnds[2] = { -1, -1 };
    if (pipeEnds[0] >= 0 || pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = [](int signal) {
        unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] auto ignored = write(pipeEnds[1], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::thread([] {
        unsigned char byte = 0;
        while (read(pipeEnds[0], &byte, 1) < 0 && errno == EINTR) { }
        Foundation::RunLoop::main().dispatch([] {
            if (s_runningHost)
                s_runningHost->requestQuit(0);
        });
    }).detach();
}

int HeadlessHost::run(UIApplication& application)
{
    requireMainThread("HeadlessHost.run");
    QS_CHECK(Foundation::RunLoop::main().clockKind() == m_options.clock,
        "HeadlessHost: the main run loop was set up with another clock");
    s_runningHost = this;
    watchSignals();

    launch(application);

    if (m_options.readsAutomation(AutomationInput::StandardInput)) {
        m_channel->startReading(0, [this] { requestQuit(0); });
    }

    auto& loop = Foundation::RunLoop::main();
    while (!m_quit) {
        if (loop.clockKind() == Foundation::ClockKind::Real)
            loop.run();
        else
            loop.runUntil([this] { return m_quit; }, Foundation::Seconds(3600));
    }

    application.terminate();
    m_channel->close();
    s_runningHost = nullptr;
    return m_status;
}

} // namespace UIKit
