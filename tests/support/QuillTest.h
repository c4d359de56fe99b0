// Test fixtures shared by every test binary.
//
// QuillTest gives each test a fresh main run loop on the virtual clock, a
// private QUILLSCOPE_HOME (removed afterwards) and the console and system-log
// lines the code printed. Advance time with `advance(1.5)`; nothing sleeps.
// The process's environment is put back as the test found it, so that a test
// may point TMPDIR or HOME into its own home without leaving the next test of
// the same process a folder that is gone; only QUILLSCOPE_HOME is left at the
// test's own (removed) home, never at the user's folders.
#pragma once

#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace QuillTesting {

// A text's bytes, as a body, a file or a hash input.
inline Foundation::Data bytes(std::string_view text)
{
    return Foundation::Data(text.begin(), text.end());
}

class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<std::string> lines() const;
    std::vector<std::string> systemLogLines() const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The environment variables as they are now, set back (changed, added and
// removed ones alike) when the object goes away.
class EnvironmentSnapshot {
public:
    EnvironmentSnapshot();
    ~EnvironmentSnapshot();
    EnvironmentSnapshot(const EnvironmentSnapshot&) = delete;
    EnvironmentSnapshot& operator=(const EnvironmentSnapshot&) = delete;

    // Sets the variable back to this value instead of the one it had.
    void restoreAs(const std::string& name, const std::string& value) { m_variables[name] = value; }

private:
    std::map<std::string, std::string> m_variables;
};

// A fresh directory that is removed when the object goes away.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class QuillTest : public ::testing::Test {
protected:
    explicit QuillTest(Foundation::ClockKind clock = Foundation::ClockKind::Virtual);
    ~QuillTest() override;

    void advance(double seconds) { Foundation::RunLoop::main().runFor(Foundation::Seconds(seconds)); }
    // Runs the loop (for real-thread work such as network replies) until done() holds.
    // The default wait is long enough for a loaded machine (at load 50 a web
    // process took over 30 s to start again; alone it takes a fraction of a
    // second); it is only used up when done() never holds.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 60);
    std::vector<std::string> consoleLines() const { return m_console.lines(); }
    const std::filesystem::path& home() const { return m_home.path(); }

    // First, so that it is restored last, after the home is gone.
    EnvironmentSnapshot m_environment;
    TemporaryDirectory m_home;
    ConsoleCapture m_console;
};

// Same, with the real clock (integration tests against real servers and engines).
class RealTimeQuillTest : public QuillTest {
protected:
    RealTimeQuillTest() : QuillTest(Foundation::ClockKind::Real) { }
};

} // namespace QuillTesting
