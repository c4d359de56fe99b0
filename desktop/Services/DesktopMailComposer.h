// DesktopMailComposer: the mail port on the desktop. Mail can be sent when
// the desktop has a default handler for "mailto:" (GIO); a mail goes to it as
// one mailto: address with every field percent-encoded, and the composer hears
// `sent` once the handler has been started, or `failed` with GIO's message.
// Installed by the desktop host. Main thread only.
#pragma once

#include "MessageUI/MailComposerPort.h"

#include <memory>

namespace Desktop {

class DesktopMailComposer : public MessageUI::MailComposerPort {
public:
    static std::shared_ptr<DesktopMailComposer> create() { return std::shared_ptr<DesktopMailComposer>(new DesktopMailComposer); }
    bool canSendMail() const override;
    void compose(const MessageUI::MailMessage&, Completion) override;

private:
    DesktopMailComposer() = default;
};

} // namespace Desktop
