// CMSampleBuffer: compressed media samples (bytes in a block buffer) with
// their format, sizes and timing. Made ready at once; immutable; any thread.
#pragma once

#include "CoreMedia/CMBlockBuffer.h"
#include "CoreMedia/CMFormatDescription.h"
#include "CoreMedia/CMTime.h"

#include <memory>
#include <vector>

namespace CoreMedia {

constexpr OSStatus kCMSampleBufferError_RequiredParameterMissing = -12731;
constexpr OSStatus kCMSampleBufferError_ArrayTooSmall = -12737;
constexpr OSStatus kCMSampleBufferError_InvalidEntryCount = -12738;

struct CMSampleTimingInfo {
    CMTime duration;
    CMTime presentationTimeStamp;
    CMTime decodeTimeStamp;
    bool operator==(const CMSampleTimingInfo&) const = default;
};

class CMSampleBuffer {
public:
    std::shared_ptr<const CMBlockBuffer> dataBuffer() const { return m_dataBuffer; }
    // nullptr when the buffer was made without one.
    CMVideoFormatDescriptionRef formatDescription() const { return m_format; }
    std::int64_t numSamples() const { return m_numSamples; }
    const std::vector<CMSampleTimingInfo>& timingInfo() const { return m_timing; }
    const std::vector<std::size_t>& sampleSizes() const { return m_sizes; }
    std::size_t totalSampleSize() const;
    CMTime presentationTimeStamp() const { return m_timing.empty() ? kCMTimeInvalid : m_timing.front().presentationTimeStamp; }
    CMTime duration() const { return m_timing.empty() ? kCMTimeInvalid : m_timing.front().duration; }
    bool dataIsReady() const { return true; }

private:
    friend OSStatus CMSampleBufferCreateReady(CFAllocator, std::shared_ptr<const CMBlockBuffer>, CMVideoFormatDescriptionRef,
        std::int64_t, std::int64_t, const CMSampleTimingInfo*, std::int64_t, const std::size_t*, std::shared_ptr<CMSampleBuffer>&);
    CMSampleBuffer() = default;

    std::shared_ptr<const CMBlockBuffer> m_dataBuffer;
    CMVideoFormatDescriptionRef m_format;
    std::int64_t m_numSamples { 0 };
    std::vector<CMSampleTimingInfo> m_timing;
    std::vector<std::size_t> m_sizes;
};

using CMSampleBufferRef = std::shared_ptr<CMSampleBuffer>;

// Timing entries: 0, 1 (for every sample) or one per sample; size entries
// the same, and the sizes must fit in the data buffer. A missing data buffer
// with samples, or arrays missing for their counts, fail.
OSStatus CMSampleBufferCreateReady(CFAllocator, std::shared_ptr<const CMBlockBuffer> dataBuffer, CMVideoFormatDescriptionRef formatDescription,
    std::int64_t numSamples, std::int64_t numSampleTimingEntries, const CMSampleTimingInfo* sampleTimingArray,
    std::int64_t numSampleSizeEntries, const std::size_t* sampleSizeArray, CMSampleBufferRef& sampleBufferOut);

// Whether two sample buffers carry the same sample bytes (a still picture
// sent again with a new time stamp); false when either is missing.
bool CMSampleBufferHasSameData(const CMSampleBufferRef&, const CMSampleBufferRef&);

} // namespace CoreMedia
