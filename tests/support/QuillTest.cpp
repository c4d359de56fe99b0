#include "QuillTest.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace QuillTesting {

struct ConsoleCapture::State {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> systemLog;
};

ConsoleCapture::ConsoleCapture()
    : m_state(std::make_shared<State>())
{
    Foundation::setConsoleSink([state = m_state](std::string_view line) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(line);
    });
    Foundation::setSystemLogSink([state = m_state](std::string_view line) {
        std::lock_guard lock(state->mutex);
        state->systemLog.emplace_back(line);
    });
}

ConsoleCapture::~ConsoleCapture()
{
    Foundation::setConsoleSink(nullptr);
    Foundation::setSystemLogSink(nullptr);
}

std::vector<std::string> ConsoleCapture::lines() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->lines;
}

std::vector<std::string> ConsoleCapture::systemLogLines() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->systemLog;
}

void ConsoleCapture::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->lines.clear();
    m_state->systemLog.clear();
}

namespace {

std::map<std::string, std::string> currentEnvironment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals != std::string_view::npos && equals > 0)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

} // namespace

EnvironmentSnapshot::EnvironmentSnapshot()
    : m_variables(currentEnvironment())
{
}

EnvironmentSnapshot::~EnvironmentSnapshot()
{
    // Only what changed is written: other threads still running (a GStreamer
    // or WebKit thread) may read the environment, and an unchanged variable's
    // text then stays where it is.
    for (auto& [name, value] : currentEnvironment()) {
        if (!m_variables.contains(name))
            ::unsetenv(name.c_str());
    }
    for (auto& [name, value] : m_variables) {
        const char* now = std::getenv(name.c_str());
        if (!now || value != now)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillscope-test-XXXXXX").string();
    QS_CHECK(mkdtemp(pattern.data()), "mkdtemp failed");
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

QuillTest::QuillTest(Foundation::ClockKind clock)
{
    Foundation::RunLoop::setUpMain(clock);
    setenv("QUILLSCOPE_HOME", m_home.path().c_str(), 1);
    // Left pointing at this test's (removed) home afterwards, even by a test
    // that unsets it: what still writes when the process ends (a write queued
    // for the end) must never reach the user's own folders.
    m_environment.restoreAs("QUILLSCOPE_HOME", m_home.path().string());
}

QuillTest::~QuillTest() = default;

bool QuillTest::runUntil(const std::function<bool()>& done, double realTimeoutSeconds)
{
    return Foundation::RunLoop::main().runUntil(done, Foundation::Seconds(realTimeoutSeconds));
}

} // namespace QuillTesting
