/*
 * One process-wide session records category, mode, options and activation. Each setter first uses
 * up a one-shot failure armed by failNextSetCategory or failNextSetActive.
 */
#include "AVFoundation/AVAudioSession.h"

#include "Foundation/RunLoop.h"

namespace AVFoundation {

AVAudioSession& AVAudioSession::sharedInstance()
{
    // Function-local static, so it is built on the first call and shared by every caller after
    // that.
    static AVAudioSession session;
    return session;
}

Foundation::VoidResult AVAudioSession::setCategory(AVAudioSessionCategory category, AVAudioSessionMode mode, unsigned options)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "AVAudioSession::setCategory off the main thread");
    // The armed error is moved out and cleared. It fails exactly one call and leaves the stored
    // settings unchanged.
    if (m_categoryFailure) {
        auto error = std::move(*m_categoryFailure);
        m_categoryFailure.reset();
        return error;
    }
    m_category = category;
    m_mode = mode;
    m_options = options;
    return Foundation::Nothing {};
}

Foundation::VoidResult AVAudioSession::setActive(Activation activation, unsigned)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "AVAudioSession::setActive off the main thread");
    if (m_activeFailure) {
        auto error = std::move(*m_activeFailure);
        m_activeFailure.reset();
        return error;
    }
    // The options argument is ignored, and only Activation::Yes marks the session active.
    m_active = activation == Activation::Yes;
    return Foundation::Nothing {};
}

void AVAudioSession::failNextSetCategory(std::optional<Foundation::Error> error)
{
    m_categoryFailure = std::move(error);
}

void AVAudioSession::failNextSetActive(std::optional<Foundation::Error> error)
{
    m_activeFailure = std::move(error);
}

} // namespace AVFoundation
