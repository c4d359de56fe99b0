// MailComposerPort: where a composed mail goes. The mail composer
// (MFMailComposeViewController) asks it whether mail can be sent and hands it
// each mail the user is to send.
//
// Two implementations: RecordingMailComposer (below; the headless host, unit
// and end-to-end tests) records each mail and answers when told to; the
// desktop's (desktop/Services/DesktopMailComposer) says mail can be sent
// when the desktop has a default handler for "mailto:" (GIO), and hands it a
// mailto: address with every field percent-encoded, answering `sent` once
// the handler has started and `failed` (with the error) when it could not.
// A share sheet or any other piece that sends mail through the desktop uses
// the same port.
//
// Main thread only. compose() never answers synchronously inside itself:
// the completion runs later on the main run loop (or never, until a
// recording composer is told).
#pragma once

#include "Foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MessageUI {

enum class MFMailComposeResult { cancelled, saved, sent, failed };

struct MailMessage {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML { false };

    bool operator==(const MailMessage&) const = default;
    // "mailto:a@b.org,c@d.org?subject=...&body=...", every part percent-encoded
    // (only ASCII letters, digits and - . _ ~ stay as they are).
    std::string mailtoURI() const;
};

class MailComposerPort {
public:
    using Completion = std::function<void(MFMailComposeResult, std::optional<Foundation::Error>)>;

    virtual ~MailComposerPort();
    virtual bool canSendMail() const = 0;
    virtual void compose(const MailMessage&, Completion) = 0;

    // The port in use: the one installed last, else a recording one.
    static MailComposerPort& current();
    static void install(std::shared_ptr<MailComposerPort>);
};

class RecordingMailComposer : public MailComposerPort {
public:
    static std::shared_ptr<RecordingMailComposer> create() { return std::shared_ptr<RecordingMailComposer>(new RecordingMailComposer); }

    bool canSendMail() const override { return m_canSendMail; }
    void setCanSendMail(bool can) { m_canSendMail = can; }
    void compose(const MailMessage&, Completion) override;

    const std::vector<MailMessage>& messages() const { return m_messages; }
    // Answers the oldest mail still open, as the user's send, save or cancel
    // would; false when none is open.
    bool finish(MFMailComposeResult, std::optional<Foundation::Error> = std::nullopt);

private:
    RecordingMailComposer() = default;
    bool m_canSendMail { true };
    std::vector<MailMessage> m_messages;
    std::vector<Completion> m_open;
};

} // namespace MessageUI
