/*
 * Keeps the process's installed mail port, builds mailto: addresses for a message, and implements
 * the recording port. current() creates a RecordingMailComposer the first time nothing is
 * installed, so callers always get a port. install() replaces it, and the static shared_ptr keeps
 * the installed port alive. The recording port keeps every message it is given and answers the
 * open ones first-in first-out when finish() is called.
 */
#include "MessageUI/MailComposerPort.h"

#include "Foundation/CharacterSet.h"
#include "Foundation/PercentEncoding.h"
#include "UIKit/MainThread.h"

namespace MessageUI {

namespace {

std::shared_ptr<MailComposerPort>& installed()
{
    static std::shared_ptr<MailComposerPort> port;
    return port;
}

std::string encoded(const std::string& text)
{
    // Every character outside this set is percent-encoded, so a comma or '&' inside a recipient,
    // subject or body cannot split it into another recipient or field.
    static const Foundation::CharacterSet unreserved("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    // Only text that is not UTF-8 fails to encode; it is left out rather than sent damaged.
    return Foundation::addingPercentEncoding(text, unreserved).value_or("");
}

} // namespace

std::string MailMessage::mailtoURI() const
{
    std::string uri = "mailto:";
    // Recipients are joined with commas; with none the address is just "mailto:". For ["a", "b"]
    // this gives "mailto:a,b".
    for (std::size_t i = 0; i < toRecipients.size(); ++i)
        uri += (i ? "," : "") + encoded(toRecipients[i]);
    // The first field present starts the query with '?' and a later one uses '&'. An empty subject
    // or body is left out, so a mail with only a body gives "mailto:...?body=...".
    std::string separator = "?";
    if (!subject.empty()) {
        uri += separator + "subject=" + encoded(subject);
        separator = "&";
    }
    if (!body.empty())
        uri += separator + "body=" + encoded(body);
    return uri;
}

MailComposerPort::~MailComposerPort() = default;

MailComposerPort& MailComposerPort::current()
{
    UIKit::requireMainThread("MailComposerPort.current");
    auto& port = installed();
    if (!port)
        port = RecordingMailComposer::create();
    return *port;
}

void MailComposerPort::install(std::shared_ptr<MailComposerPort> port)
{
    UIKit::requireMainThread("MailComposerPort.install");
    installed() = std::move(port);
}

void RecordingMailComposer::compose(const MailMessage& message, Completion completion)
{
    // m_messages keeps every mail ever composed, while m_open holds only the completions not yet
    // answered.
    m_messages.push_back(message);
    m_open.push_back(std::move(completion));
}

bool RecordingMailComposer::finish(MFMailComposeResult result, std::optional<Foundation::Error> error)
{
    if (m_open.empty())
        return false;
    // The completion is taken out of m_open before it runs, so a completion that composes again or
    // calls finish() sees the queue already moved on.
    auto completion = std::move(m_open.front());
    m_open.erase(m_open.begin());
    // An empty completion is skipped, but the mail still counts as answered and true is returned.
    if (completion)
        completion(result, std::move(error));
    return true;
}

} // namespace MessageUI
