// AppProcess: the built quillscope binary as a child process, for end-to-end
// tests, stress tests and benchmarks. Standard input and output are pipes (the automation
// channel, which launch() asks for: the window reads it only with
// --automation); standard error is collected too. The child inherits the
// environment, so QUILLSCOPE_HOME and QUILLSCOPE_RESOURCES pass through.
//
// Header-only so that benchmarks can use it without a library of their own.
// Not thread-safe: one thread drives one process.
#pragma once

#include "Foundation/JSONSerialization.h"
#include "Foundation/Value.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QuillTesting {

class AppProcess {
public:
    static constexpr std::string_view marker = "@@quillscope-automation ";
    using Clock = std::chrono::steady_clock;

    // Starts `binary` with the automation channel asked for and the
    // arguments; nullptr when it cannot be started. --automation goes first,
    // so that a --no-automation among the arguments still turns it off.
    static std::unique_ptr<AppProcess> launch(const std::string& binary, const std::vector<std::string>& arguments,
        const std::vector<std::string>& unsetEnvironment = {})
    {
        std::vector<std::string> withAutomation { "--automation" };
        withAutomation.insert(withAutomation.end(), arguments.begin(), arguments.end());
        return launchExactly(binary, withAutomation, unsetEnvironment);
    }

    // Starts `binary` with exactly these arguments, as a user's command or a
    // launcher does.
    static std::unique_ptr<AppProcess> launchExactly(const std::string& binary, const std::vector<std::string>& arguments,
        const std::vector<std::string>& unsetEnvironment = {})
    {
        int in[2], out[2], err[2];
        if (pipe(in) || pipe(out) || pipe(err))
            return nullptr;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
            posix_spawn_file_actions_addclose(&actions, fd);

        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            bool dropped = false;
            for (auto& name : unsetEnvironment)
                dropped |= text.rfind(name + "=", 0) == 0;
            if (!dropped)
                environment.push_back(std::move(text));
        }
        std::vector<char*> envp, argv;
        for (auto& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = binary;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (auto& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        pid_t pid = 0;
        int status = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        if (status != 0) {
            close(in[1]);
            close(out[0]);
            close(err[0]);
            return nullptr;
        }
        auto process = std::unique_ptr<AppProcess>(new AppProcess);
        process->m_pid = pid;
        process->m_input = in[1];
        process->m_output = out[0];
        process->m_error = err[0];
        return process;
    }

    ~AppProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : { m_input, m_output, m_error }) {
            if (fd >= 0)
                close(fd);
        }
    }

    void send(const std::string& line)
    {
        std::string text = line + "\n";
        if (m_input >= 0 && write(m_input, text.data(), text.size()) != ssize_t(text.size()))
            closeInput();
    }

    void closeInput()
    {
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
    }

    // Reads output until some standard-output line, also one read before,
    // satisfies `match` (returned) or the time is up (nullopt).
    std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match, double seconds)
    {
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        std::size_t scanned = 0;
        for (;;) {
            for (; scanned < m_lines.size(); ++scanned) {
                if (match(m_lines[scanned]))
                    return m_lines[scanned];
            }
            if (!readSome(deadline))
                return std::nullopt;
        }
    }

    // Waits for the remote values' fetch outcome line. The values are read on
    // another thread in real time: an app on the virtual clock routes with the
    // defaults if its clock runs past the 1.5 s cap before this line.
    bool waitForRemoteValues(double seconds = 60)
    {
        return waitForLine([](const std::string& line) { return line == "RemoteConfigManager: Remote config values retrieved!"; }, seconds).has_value();
    }

    // Sends a request and returns its answer (the next automation answer
    // after those already taken).
    std::optional<Foundation::Value::Dictionary> request(const std::string& json, double seconds = 60)
    {
        send(json);
        std::size_t wanted = ++m_answersTaken;
        std::size_t seen = 0;
        auto line = waitForLine([&](const std::string& text) { return text.rfind(marker, 0) == 0 && ++seen == wanted; }, seconds);
        if (!line)
            return std::nullopt;
        auto value = Foundation::JSONSerialization::jsonObject(line->substr(marker.size()));
        if (!value || !value.value().asDictionary())
            return std::nullopt;
        return *value.value().asDictionary();
    }

    // Asks the app to quit through the automation channel and returns the
    // exit status as waitForExit() does.
    int quit(double seconds = 20)
    {
        send(R"({"cmd":"quit"})");
        return waitForExit(seconds);
    }

    // The exit status once the process has ended (-1 on a time-out, 128 + n for a signal).
    int waitForExit(double seconds)
    {
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        for (;;) {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                while (readSome(Clock::now())) { }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            readSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
            if (Clock::now() >= deadline)
                return -1;
        }
    }

    // Signals the app while it runs; nothing once its end has been waited
    // for (kill() with the id -1 that stands for "ended" would signal every
    // process the user owns).
    void signal(int number)
    {
        if (m_pid > 0)
            kill(m_pid, number);
    }
    pid_t pid() const { return m_pid; }

    // Standard-output lines so far (automation answers included).
    const std::vector<std::string>& lines() const { return m_lines; }
    // The app's own console lines: standard output without the automation answers.
    std::vector<std::string> consoleLines() const
    {
        std::vector<std::string> result;
        for (auto& line : m_lines) {
            if (line.rfind(marker, 0) != 0)
                result.push_back(line);
        }
        return result;
    }
    const std::string& standardError() const { return m_errorText; }

private:
    AppProcess() = default;

    // Waits until `deadline` for output; false when nothing came.
    bool readSome(Clock::time_point deadline)
    {
        pollfd fds[2] = { { m_output, POLLIN, 0 }, { m_error, POLLIN, 0 } };
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (poll(fds, 2, int(std::max<long long>(0, wait))) <= 0)
            return false;
        bool got = false;
        char buffer[65536];
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t count = read(m_output, buffer, sizeof buffer);
            if (count > 0) {
                got = true;
                m_pending.append(buffer, std::size_t(count));
                for (auto newline = m_pending.find('\n'); newline != std::string::npos; newline = m_pending.find('\n')) {
                    m_lines.push_back(m_pending.substr(0, newline));
                    m_pending.erase(0, newline + 1);
                }
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            ssize_t count = read(m_error, buffer, sizeof buffer);
            if (count > 0) {
                got = true;
                m_errorText.append(buffer, std::size_t(count));
            }
        }
        return got;
    }

    pid_t m_pid { -1 };
    int m_input { -1 }, m_output { -1 }, m_error { -1 };
    std::string m_pending;
    std::vector<std::string> m_lines;
    std::size_t m_answersTaken { 0 };
    std::string m_errorText;
};

} // namespace QuillTesting
