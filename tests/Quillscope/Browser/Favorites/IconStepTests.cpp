/*
 * Tests FavoriteObject::loadIconData, which asks a link metadata's icon provider for PNG bytes and
 * reports through a callback with a success flag and the data. The fixture builds metadata whose
 * provider answers with a scripted data/error pair and then fulfils the answered promise. run()
 * collects callbacks under a mutex after waiting on that promise. Bytes win over an error and an
 * error alone fails, while no answer, no metadata or no provider leaves the callback uncalled. On
 * a 15.x system version every call fails at once.
 */
#include "QuillTest.h"

#include "Browser/FavoriteObject.h"
#include "LinkPresentation/LPLinkMetadata.h"
#include "UIKit/SystemVersion.h"

#include <future>

using namespace Quillscope;
using LinkPresentation::LPLinkMetadata;
using LinkPresentation::NSItemProvider;

namespace {

struct Answer {
    std::optional<Foundation::Data> data;
    std::optional<Foundation::Error> error;
};

class IconStepTest : public QuillTesting::QuillTest {
protected:
    // Metadata whose icon provider answers as given, and tells when it has answered.
    std::shared_ptr<LPLinkMetadata> metadataAnswering(Answer answer)
    {
        auto provider = NSItemProvider::create();
        // done() is called before answered is set, so the promise marks the point where the
        // provider has finished answering.
        provider->registerDataRepresentation(UniformTypeIdentifiers::UTType::png(), [this, answer](NSItemProvider::DataCompletion done) {
            done(answer.data, answer.error);
            answered.set_value();
        });
        auto metadata = LPLinkMetadata::create();
        metadata->setIconProvider(provider);
        return metadata;
    }

    struct Call {
        bool success;
        std::optional<Foundation::Data> data;
    };
    std::vector<Call> run(const std::shared_ptr<LPLinkMetadata>& metadata, bool waitForProvider = true)
    {
        // Shared pointers keep the vector and mutex alive even if the callback fires after run()
        // has returned.
        auto calls = std::make_shared<std::vector<Call>>();
        auto mutex = std::make_shared<std::mutex>();
        FavoriteObject::loadIconData(metadata, [calls, mutex](bool success, std::optional<Foundation::Data> data) {
            std::lock_guard lock(*mutex);
            calls->push_back({ success, std::move(data) });
        });
        // Tests where the provider is never asked pass false, since the promise would then never
        // be set and the wait would not end.
        if (waitForProvider)
            answered.get_future().wait();
        std::lock_guard lock(*mutex);
        return *calls;
    }

    // Set by whichever provider answers; a std::promise can be fulfilled only once.
    std::promise<void> answered;
    const Foundation::Data bytes { 1, 2, 3 };
};

TEST_F(IconStepTest, ProviderAnswers)
{
    auto withBytes = run(metadataAnswering({ bytes, std::nullopt }));
    ASSERT_EQ(withBytes.size(), 1u);
    EXPECT_TRUE(withBytes[0].success);
    EXPECT_EQ(withBytes[0].data, bytes);
}

TEST_F(IconStepTest, BytesWithAnErrorStillSucceed)
{
    auto calls = run(metadataAnswering({ bytes, Foundation::Error::make("X", 1, "ignored") }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].success);
}

TEST_F(IconStepTest, AnErrorAloneFails)
{
    auto calls = run(metadataAnswering({ std::nullopt, Foundation::Error::make("X", 1, "no icon") }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].success);
    EXPECT_EQ(calls[0].data, std::nullopt);
}

TEST_F(IconStepTest, NeitherBytesNorErrorIsNeverAnswered)
{
    EXPECT_TRUE(run(metadataAnswering({ std::nullopt, std::nullopt })).empty());
}

TEST_F(IconStepTest, NoMetadataOrNoIconProviderIsNeverAnswered)
{
    EXPECT_TRUE(run(nullptr, false).empty());
    EXPECT_TRUE(run(LPLinkMetadata::create(), false).empty());
}

TEST_F(IconStepTest, OlderSystemsFailAtOnceOnTheCallersThread)
{
    // On 15.7 each call fails synchronously, even for metadata with a working provider, so no wait
    // is needed.
    UIKit::setSystemVersion({ 15, 7, 0 });
    for (auto metadata : { std::shared_ptr<LPLinkMetadata>(), LPLinkMetadata::create(), metadataAnswering({ bytes, std::nullopt }) }) {
        auto calls = run(metadata, false);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].success);
        EXPECT_EQ(calls[0].data, std::nullopt);
    }
    // Back on 16.0 the provider is asked again and answers once.
    UIKit::setSystemVersion({ 16, 0, 0 });
    EXPECT_EQ(run(metadataAnswering({ bytes, std::nullopt })).size(), 1u);
}

} // namespace
