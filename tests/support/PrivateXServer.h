// PrivateXServer: an Xvfb display of the test's own, so that real X input
// (xdotool, XTest) and screen captures (import -window root) of one test never
// meet another test's windows, focus or pointer. Start it before GTK opens a
// display (or before launching the app): it sets DISPLAY for this process
// and its children, and puts back the one before when it goes away.
//
// PrivateSessionBus: a session bus of the test's own (a dbus-daemon), in
// DBUS_SESSION_BUS_ADDRESS the same way: every desktop session has one, and
// WebKit, GLib's application and the media stack behave differently with one.
//
// Both are a PrivateServer: a child that writes where it can be reached (the
// display's number, the bus's address) to a descriptor named on its command
// line once it accepts connections.
//
// Header-only; one of each per test process.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QuillTesting {

class PrivateServer {
public:
    // Starts `arguments` (the program first); "{fd}" in one of them is
    // replaced by the descriptor the server announces itself on. What it
    // announces, behind `prefix`, goes into the environment variable
    // `variable` while the object lives.
    PrivateServer(std::string variable, std::vector<std::string> arguments, const std::string& prefix = "")
        : m_variable(std::move(variable))
    {
        if (const char* old = std::getenv(m_variable.c_str()))
            m_previous = old;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            if (auto at = argument.find("{fd}"); at != std::string::npos)
                argument.replace(at, 4, std::to_string(fds[1]));
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Not the test's own output: a test that aborts leaves the server
        // behind, and a runner reading that output would wait for it.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int status = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (status != 0) {
            m_pid = -1;
            close(fds[0]);
            return;
        }
        // The server writes its line once it accepts connections.
        std::string line;
        pollfd wait { fds[0], POLLIN, 0 };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && poll(&wait, 1, 100) >= 0) {
            char c;
            if (!(wait.revents & POLLIN))
                continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        close(fds[0]);
        if (line.empty())
            return;
        m_address = prefix + line;
        setenv(m_variable.c_str(), m_address.c_str(), 1);
    }

    ~PrivateServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_previous)
            setenv(m_variable.c_str(), m_previous->c_str(), 1);
        else
            unsetenv(m_variable.c_str());
    }

    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool isRunning() const { return !m_address.empty(); }
    // Where it is reached, as put into the environment variable.
    const std::string& address() const { return m_address; }

private:
    std::string m_variable;
    pid_t m_pid { -1 };
    std::string m_address;
    std::optional<std::string> m_previous;
};

class PrivateXServer : public PrivateServer {
public:
    PrivateXServer(int width = 1280, int height = 1024)
        : PrivateServer("DISPLAY",
            { "Xvfb", "-displayfd", "{fd}", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset" },
            ":")
    {
    }

    const std::string& display() const { return address(); }
};

class PrivateSessionBus : public PrivateServer {
public:
    PrivateSessionBus()
        : PrivateServer("DBUS_SESSION_BUS_ADDRESS", { "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}" })
    {
    }
};

} // namespace QuillTesting
