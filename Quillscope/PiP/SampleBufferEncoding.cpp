/*
 * Builds display-layer samples from JPEG bytes. makeBlockBuffer copies the bytes into a block
 * buffer that frees the copy itself, and it counts the live copies. makeSampleBuffer pairs that
 * block with a JPEG video format of the bitmap's pixel size and a single timing entry.
 */
#include "PiP/SampleBufferEncoding.h"

#include "CoreMedia/CMFormatDescription.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/Console.h"
#include "QuartzCore/CABase.h"

#include <atomic>
#include <limits>

namespace Quillscope {

namespace {

// Each copy raises this count and each release lowers it, so a value that keeps climbing points to
// block buffers that are never released.
std::atomic<std::size_t> liveCopies { 0 };

void releaseCopy(void* refCon, void*, std::size_t)
{
    delete static_cast<Foundation::Data*>(refCon);
    --liveCopies;
}

} // namespace

// The fallback covers values outside the enumeration that the switch does not name.
Foundation::Error makeError(CMEncodingError error)
{
    switch (error) {
    case CMEncodingError::cmBlockCreationFailed:
        return Foundation::Error::make(CMEncodingErrorDomain, long(error), "cmBlockCreationFailed");
    }
    return Foundation::Error::make(CMEncodingErrorDomain, long(error), "unknown");
}

std::size_t liveBlockBufferCopies()
{
    return liveCopies.load();
}

Foundation::Result<std::shared_ptr<CoreMedia::CMBlockBuffer>> makeBlockBuffer(const Foundation::Data& bytes)
{
    auto* copy = new Foundation::Data(bytes);
    ++liveCopies;
    // The block buffer takes the copy over: its free function releases it.
    CoreMedia::CMBlockBufferCustomBlockSource source { 0, nullptr, releaseCopy, copy };
    std::shared_ptr<CoreMedia::CMBlockBuffer> block;
    auto status = CoreMedia::CMBlockBufferCreateWithMemoryBlock(CoreMedia::CFAllocator::Default, copy->data(), copy->size(),
        CoreMedia::CFAllocator::Null, &source, 0, copy->size(), 0, block);
    if (status == CoreMedia::noErr && block)
        return block;
    // Not handed over: still ours to release.
    releaseCopy(copy, nullptr, 0);
    return makeError(CMEncodingError::cmBlockCreationFailed);
}

CoreMedia::CMSampleBufferRef makeSampleBuffer(const UIKit::UIImage& image, const Foundation::Data& jpegData)
{
    auto bitmap = image.cgImage();
    if (!bitmap)
        return nullptr;
    // Bitmaps are at most 32767 pixels a side, so the size fits 32 bits.
    auto width = std::int32_t(bitmap->width());
    auto height = std::int32_t(bitmap->height());

    CoreMedia::CMVideoFormatDescriptionRef format;
    (void)CoreMedia::CMVideoFormatDescriptionCreate(CoreMedia::CFAllocator::Default, CoreMedia::kCMVideoCodecType_JPEG, width, height,
                                                    nullptr, format);

    auto block = makeBlockBuffer(jpegData);
    if (!block) {
        Foundation::print("error ugh  " + block.error().localizedDescription());
        return nullptr;
    }

    std::size_t sampleSize = jpegData.size();
    // The timing entry holds a duration of 1/60 s, a presentation time of the host clock's current
    // time, and no decode time. Successive frames therefore get rising presentation times.
    CoreMedia::CMSampleTimingInfo timing {
        CoreMedia::CMTimeMake(1, 60),
        CoreMedia::CMTimeMakeWithSeconds(QuartzCore::CACurrentMediaTime(), 60),
        CoreMedia::kCMTimeInvalid,
    };
    CoreMedia::CMSampleBufferRef sample;
    (void)CoreMedia::CMSampleBufferCreateReady(CoreMedia::CFAllocator::Default, block.value(), format, 1, 1, &timing, 1, &sampleSize, sample);
    if (sample)
        return sample;
    Foundation::print("sampleBuffer is nil");
    return nullptr;
}

} // namespace Quillscope
