// The mailto: address a mail leaves the app as: no field may add a
// recipient, a header or a second address.
#include "MessageUI/MailComposerPort.h"

#include <gtest/gtest.h>

using MessageUI::MailMessage;

TEST(MailMessageTest, EveryFieldIsPercentEncodedSoNoneCanAddAnother)
{
    struct Case {
        MailMessage message;
        std::string uri;
    } cases[] = {
        { {}, "mailto:" },
        { { { "a@b.org", "c.d@e.org" }, "", "" }, "mailto:a%40b.org,c.d%40e.org" },
        { { { "a@b.org?cc=x@y.org" }, "Hi & bye", "" }, "mailto:a%40b.org%3Fcc%3Dx%40y.org?subject=Hi%20%26%20bye" },
        { { {}, "", "https://a.example/?to=x&cc=y#z\nTom & Jerry" }, "mailto:?body=https%3A%2F%2Fa.example%2F%3Fto%3Dx%26cc%3Dy%23z%0ATom%20%26%20Jerry" },
        { { { "x@y.org" }, "Café ~_-", "line\r\nbcc: z@w.org" }, "mailto:x%40y.org?subject=Caf%C3%A9%20~_-&body=line%0D%0Abcc%3A%20z%40w.org" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message.mailtoURI(), c.uri);
}
