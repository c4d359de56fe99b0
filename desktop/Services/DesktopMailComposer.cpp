/*
 * Sends mail through the desktop's mailto: handler: canSendMail checks that a handler exists, and
 * compose starts it at once with the message's mailto URI, then reports the outcome on a later
 * main run-loop turn.
 */
#include "Services/DesktopMailComposer.h"

#include "Foundation/RunLoop.h"
#include "Services/DesktopURLOpener.h"

namespace Desktop {

bool DesktopMailComposer::canSendMail() const
{
    return DesktopURLOpener::hasHandlerFor("mailto");
}

void DesktopMailComposer::compose(const MessageUI::MailMessage& message, Completion completion)
{
    auto failure = DesktopURLOpener::launch(message.mailtoURI());
    // The report is deferred even though the launch has already finished. A null completion is
    // skipped, and a failure becomes `failed` with error code 1 and the launcher's message.
    Foundation::RunLoop::main().dispatch([completion = std::move(completion), failure] {
        if (!completion)
            return;
        if (failure)
            completion(MessageUI::MFMailComposeResult::failed, Foundation::Error::make("MFMailComposeErrorDomain", 1, *failure));
        else
            completion(MessageUI::MFMailComposeResult::sent, std::nullopt);
    });
}

} // namespace Desktop
