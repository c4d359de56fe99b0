// The automation channel's request lines, as the headless host answers them
// (dump, run on the virtual clock, quit, and anything else a line may say).
//
// Input: request lines, one per line. Besides crashes it checks that every
// answer is one JSON object with "ok" true or false, and that a failure says
// why.
#include "Foundation/Check.h"
#include "Foundation/JSONSerialization.h"
#include "Foundation/RunLoop.h"
#include "UIKit/HostHeadless.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace Foundation;

namespace {

UIKit::HeadlessHost& host()
{
    static auto host = [] {
        RunLoop::setUpMain(ClockKind::Virtual);
        return UIKit::HeadlessHost::create({ UIKit::HostKind::Headless, ClockKind::Virtual, UIKit::AutomationInput::None, {} });
    }();
    return *host;
}

void checkAnswer(const std::string& line)
{
    QS_CHECK(line.find('\n') == std::string::npos, "an answer spans more than one line");
    auto answer = JSONSerialization::jsonObject(line);
    QS_CHECK(bool(answer), "an answer that is not JSON");
    auto* fields = answer.value().asDictionary();
    QS_CHECK(fields, "an answer that is not a JSON object");
    auto ok = fields->find("ok");
    QS_CHECK(ok != fields->end() && ok->second.isBool(), "an answer without \"ok\"");
    if (!*ok->second.asBool()) {
        auto error = fields->find("error");
        QS_CHECK(error != fields->end() && error->second.asString(), "a failed answer without an error");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& channel = host().automation();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        auto newline = input.find('\n');
        checkAnswer(channel.handleLine(input.substr(0, newline)));
        input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    }
    return 0;
}
