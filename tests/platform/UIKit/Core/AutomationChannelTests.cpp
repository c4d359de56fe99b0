/*
 * Tests the automation channel, which turns each JSON request line into one JSON answer printed to
 * the console, and the command-line parsing that picks the host kind, clock and automation input.
 * Answers are read back from console lines that start with AutomationChannel::marker. The ordering
 * test feeds a pipe into a headless host on a virtual clock, so "run" moves loop time by exactly
 * the requested seconds. The last tests check how later flags override earlier ones and which
 * hosts read standard input.
 */
#include "UIKit/HostAutomationChannel.h"
#include "UIKit/HostHeadless.h"
#include "UIKit/UIApplicationMain.h"

#include "Foundation/JSONSerialization.h"
#include "QuillTest.h"

#include <unistd.h>

using namespace UIKit;
using Foundation::Value;

namespace {

class AutomationChannelTest : public QuillTesting::QuillTest {
protected:
    // The answers printed so far, parsed, without the marker.
    std::vector<Value::Dictionary> answers() const
    {
        std::vector<Value::Dictionary> result;
        for (auto& line : consoleLines()) {
            // rfind(marker, 0) == 0 is a prefix test: the marker must open every console line.
            EXPECT_EQ(line.rfind(AutomationChannel::marker, 0), 0u) << line;
            auto value = Foundation::JSONSerialization::jsonObject(line.substr(AutomationChannel::marker.size()));
            EXPECT_TRUE(value);
            result.push_back(*value.value().asDictionary());
        }
        return result;
    }
};

TEST_F(AutomationChannelTest, EveryRequestGetsOneAnswerThatRepeatsItsId)
{
    auto channel = AutomationChannel::create();
    // A request carrying a "fail" key gets an Error, whose message becomes the answer's "error".
    // Any other request echoes "text".
    channel->registerCommand("echo", [](const AutomationChannel::Request& request) -> Foundation::Result<AutomationChannel::Answer> {
        if (request.count("fail"))
            return Foundation::Error::make("Test", 1, "asked to fail");
        return AutomationChannel::Answer { { "echo", request.at("text") } };
    });

    struct Case {
        const char* line;
        const char* answer;
    };
    // Answers print their keys sorted and always add "ok". "id" is copied whatever its JSON type,
    // such as 7 or "a". It is omitted when the request has none or is not an object. A non-string
    // "cmd" counts as missing.
    const Case cases[] = {
        { R"({"cmd":"echo","text":"hi","id":7})", R"({"echo":"hi","id":7,"ok":true})" },
        { R"({"cmd":"echo","fail":1,"id":"a"})", R"({"error":"asked to fail","id":"a","ok":false})" },
        { R"({"cmd":"nothing"})", R"({"error":"unknown command \"nothing\"","ok":false})" },
        { R"({"id":3})", R"({"error":"missing \"cmd\"","id":3,"ok":false})" },
        { R"(["cmd","echo"])", R"({"error":"a request is a JSON object","ok":false})" },
        { R"({"cmd":42})", R"({"error":"missing \"cmd\"","ok":false})" },
    };
    for (auto& c : cases)
        EXPECT_EQ(channel->handleLine(c.line), c.answer) << c.line;

    auto broken = channel->handleLine("{\"cmd\":");
    // A parse error starts with a fixed prefix and contains no newline, so one request still
    // yields exactly one answer line.
    EXPECT_EQ(broken.rfind(R"({"error":"invalid JSON: )", 0), 0u) << broken;
    EXPECT_EQ(broken.find('\n'), std::string::npos);
}

TEST_F(AutomationChannelTest, LinesAreHandledInOrderEvenWhileRunTurnsTheLoop)
{
    // AutomationInput::None keeps the host from reading on its own, so the test chooses the input
    // by calling startReading on a pipe.
    auto host = HeadlessHost::create({ HostKind::Headless, Foundation::ClockKind::Virtual, AutomationInput::None, {} });
    auto& loop = Foundation::RunLoop::main();
    auto start = loop.now();
    host->automation().registerCommand("now", [&](const AutomationChannel::Request&) -> Foundation::Result<AutomationChannel::Answer> {
        return AutomationChannel::Answer { { "t", (loop.now() - start).count() } };
    });
    bool timerFired = false;
    // This timer falls inside the first "run" of 1.5 s, so it must fire while that command turns
    // the loop.
    loop.schedule(start + Foundation::Seconds(1), [&] { timerFired = true; });

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int ended = 0;
    host->automation().startReading(pipeEnds[0], [&] { ++ended; });
    // Five lines give four answers: the empty line is skipped, "\r\n" is accepted, and the last
    // line is handled at end of input without a newline. Time runs 1.5, then 1.5 + 0.5 = 2.0.
    std::string input = "{\"cmd\":\"run\",\"seconds\":1.5}\n\n{\"cmd\":\"now\"}\r\n{\"cmd\":\"run\",\"seconds\":0.5}\n{\"cmd\":\"now\"}";
    ASSERT_EQ(write(pipeEnds[1], input.data(), input.size()), ssize_t(input.size()));
    // Closing the write end gives end-of-file, which triggers the end callback once after the last
    // line.
    close(pipeEnds[1]);

    ASSERT_TRUE(runUntil([&] { return ended > 0; }));
    auto got = answers();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].at("clock"), Value("virtual"));
    EXPECT_EQ(got[0].at("elapsed"), Value(1.5));
    EXPECT_EQ(got[1].at("t"), Value(1.5)); // not handled inside the first run
    EXPECT_EQ(got[3].at("t"), Value(2.0)); // the last line had no newline
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(ended, 1);
    close(pipeEnds[0]);
}

TEST_F(AutomationChannelTest, AClosedChannelDropsWhatItHasNotHandled)
{
    auto channel = AutomationChannel::create();
    int handled = 0;
    channel->registerCommand("count", [&](const AutomationChannel::Request&) -> Foundation::Result<AutomationChannel::Answer> {
        ++handled;
        return AutomationChannel::Answer {};
    });
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    bool ended = false;
    channel->startReading(pipeEnds[0], [&] { ended = true; });
    // Closing before any data arrives means the line written next is never handled and the end
    // callback never runs.
    channel->close();
    std::string input = "{\"cmd\":\"count\"}\n";
    ASSERT_EQ(write(pipeEnds[1], input.data(), input.size()), ssize_t(input.size()));
    close(pipeEnds[1]);
    // The predicate never holds, so this just turns the loop for 0.3 s.
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(ended);
    close(pipeEnds[0]);
}

TEST(UIApplicationMainDeathTest, AnUnknownDelegateClassStopsTheProgram)
{
    char name[] = "quillscope";
    char headless[] = "--virtual-clock";
    char* argv[] = { name, headless, nullptr };
    EXPECT_DEATH(UIApplicationMain(2, argv, std::nullopt, "NoSuchAppDelegate"),
        "Unable to instantiate the UIApplication delegate instance. No class named NoSuchAppDelegate is loaded.");
    EXPECT_DEATH(UIApplicationMain(2, argv, "NoSuchApplication", std::nullopt), "No class named NoSuchApplication is loaded.");
}

TEST(HostOptionsTest, TheCommandLineChoosesTheHostAndTheClock)
{
    char a0[] = "quillscope", a1[] = "--virtual-clock", a2[] = "--no-automation", a3[] = "--other";
    char* argv[] = { a0, a1, a2, a3, nullptr };
    // Recognised flags are consumed, and only unknown words after the program name stay in
    // `arguments`.
    auto options = HostOptions::parse(4, argv);
    EXPECT_EQ(options.kind, HostKind::Headless);
    EXPECT_EQ(options.clock, Foundation::ClockKind::Virtual);
    EXPECT_EQ(options.automation, AutomationInput::None);
    EXPECT_EQ(options.arguments, (std::vector<std::string> { "--other" }));

    // With argc 1 only the program name is parsed, giving the automatic host, real clock and
    // host-default input.
    auto plain = HostOptions::parse(1, argv);
    EXPECT_EQ(plain.kind, HostKind::Automatic);
    EXPECT_EQ(plain.clock, Foundation::ClockKind::Real);
    EXPECT_EQ(plain.automation, AutomationInput::HostDefault);
}

TEST(HostOptionsTest, TheWindowReadsStandardInputOnlyWhenAskedAndTheLaterOptionCounts)
{
    struct Case {
        std::vector<std::string> arguments;
        bool headlessReads, windowReads;
    };
    // readsAutomation takes the host's default. Passing StandardInput stands for the headless host
    // and None for the window. With no flag only headless reads, and otherwise the last of
    // --automation and --no-automation decides for both.
    const Case cases[] = {
        { {}, true, false },
        { { "--automation" }, true, true },
        { { "--no-automation" }, false, false },
        { { "--automation", "--no-automation" }, false, false },
        { { "--no-automation", "--automation" }, true, true },
    };
    for (const auto& c : cases) {
        std::vector<std::string> words { "quillscope" };
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        auto options = HostOptions::parse(int(words.size()), argv.data());
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(options.readsAutomation(AutomationInput::StandardInput), c.headlessReads);
        EXPECT_EQ(options.readsAutomation(AutomationInput::None), c.windowReads);
        EXPECT_TRUE(options.arguments.empty());
    }
}

} // namespace
