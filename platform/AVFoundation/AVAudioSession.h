// AVAudioSession: the app's audio intent (category, mode) and whether its
// audio is active, as one process-wide object.
//
// On this platform nothing else competes for the audio device, so settings
// succeed unless the host (or a test) says an operation fails: the next
// setCategory()/setActive() then returns that error and changes nothing.
// Main thread only.
#pragma once

#include "Foundation/Error.h"

#include <optional>

namespace AVFoundation {

enum class AVAudioSessionCategory { ambient, soloAmbient, playback, record, playAndRecord, multiRoute };
enum class AVAudioSessionMode { defaultMode, moviePlayback, spokenAudio, videoChat, videoRecording, voiceChat, measurement };
enum AVAudioSessionCategoryOptions : unsigned {
    AVAudioSessionCategoryOptionNone = 0,
    AVAudioSessionCategoryOptionMixWithOthers = 1u << 0,
    AVAudioSessionCategoryOptionDuckOthers = 1u << 1,
};
enum AVAudioSessionSetActiveOptions : unsigned {
    AVAudioSessionSetActiveOptionNone = 0,
    AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1u << 0,
};
enum class Activation { No, Yes };

class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    Foundation::VoidResult setCategory(AVAudioSessionCategory, AVAudioSessionMode, unsigned options = AVAudioSessionCategoryOptionNone);
    Foundation::VoidResult setActive(Activation, unsigned options = AVAudioSessionSetActiveOptionNone);

    AVAudioSessionCategory category() const { return m_category; }
    AVAudioSessionMode mode() const { return m_mode; }
    unsigned categoryOptions() const { return m_options; }
    bool isActive() const { return m_active; }

    // For hosts and tests: make the next setCategory()/setActive() fail with
    // this error (once), or stop doing so with nullopt.
    void failNextSetCategory(std::optional<Foundation::Error>);
    void failNextSetActive(std::optional<Foundation::Error>);

private:
    AVAudioSession() = default;

    AVAudioSessionCategory m_category { AVAudioSessionCategory::soloAmbient };
    AVAudioSessionMode m_mode { AVAudioSessionMode::defaultMode };
    unsigned m_options { 0 };
    bool m_active { false };
    std::optional<Foundation::Error> m_categoryFailure, m_activeFailure;
};

} // namespace AVFoundation
