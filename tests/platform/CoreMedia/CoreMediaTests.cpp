/*
 * Exercises the CoreMedia value types: CMTime conversion, timescales, infinities and ordering,
 * block buffers that wrap caller memory through a custom block source, and sample buffers holding
 * a block buffer, a video format description and per-sample timing and sizes. The tests pin the
 * ownership chain, in which a sample buffer keeps its block buffer alive and the custom source's
 * free callback runs once when the last sample-buffer reference goes. Bad arguments must return
 * their specific OSStatus codes and leave the out parameter empty.
 */
#include "CoreMedia/CMBlockBuffer.h"
#include "CoreMedia/CMFormatDescription.h"
#include "CoreMedia/CMSampleBuffer.h"
#include "CoreMedia/CMTime.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace CoreMedia;

TEST(CMTimeTest, SecondsTimescalesAndInfinities)
{
    // 1000.3 seconds times a timescale of 60 gives 60018 ticks.
    EXPECT_EQ(CMTimeMakeWithSeconds(1000.3, 60).value, 60018);
    EXPECT_EQ(CMTimeMakeWithSeconds(1000.3, 60).timescale, 60);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(1, 60)), 1.0 / 60);
    // A zero timescale and NaN seconds both give an invalid time rather than a number.
    EXPECT_FALSE(CMTimeMake(1, 0).isValid());
    EXPECT_FALSE(CMTimeMakeWithSeconds(NAN, 60).isValid());
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_EQ(CMTimeGetSeconds(kCMTimePositiveInfinity), INFINITY);
    EXPECT_EQ(CMTimeGetSeconds(kCMTimeNegativeInfinity), -INFINITY);
    // The infinities convert to plus and minus INFINITY and count as valid but not numeric.
    EXPECT_TRUE(kCMTimePositiveInfinity.isValid() && !kCMTimePositiveInfinity.isNumeric());

    // The live range: from negative infinity, lasting forever.
    auto live = CMTimeRangeMake(kCMTimeNegativeInfinity, kCMTimePositiveInfinity);
    EXPECT_TRUE(live.start.isNegativeInfinity());
    EXPECT_TRUE(live.duration.isPositiveInfinity());

    // Comparison is by value across timescales: 1/3 equals 2/6, and 1/60 is less than 1/30.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 3), CMTimeMake(2, 6)), 0);
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 60), CMTimeMake(1, 30)), -1);
    // The infinities outrank any finite time, even INT64_MAX seconds, and an invalid time sorts
    // below negative infinity.
    EXPECT_EQ(CMTimeCompare(kCMTimeNegativeInfinity, CMTimeMake(-1000000, 1)), -1);
    EXPECT_EQ(CMTimeCompare(kCMTimePositiveInfinity, CMTimeMake(INT64_MAX, 1)), 1);
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeNegativeInfinity), -1);
}

namespace {

// Records how often the free callback ran and which pointer it was given.
struct Freed {
    int count = 0;
    void* block = nullptr;
};

// The signature matches the source's free callback. refCon is cast back to the Freed it was given,
// and the size argument is unused.
void countFree(void* refCon, void* block, std::size_t)
{
    auto* freed = static_cast<Freed*>(refCon);
    ++freed->count;
    freed->block = block;
}

} // namespace

TEST(CMBlockBufferTest, CustomSourceFreesExactlyOnceWhenTheLastOwnerGoes)
{
    Freed freed;
    std::vector<std::uint8_t> bytes { 1, 2, 3, 4, 5 };
    // Version 0, no allocate callback, countFree as the free callback and &freed as its refCon.
    CMBlockBufferCustomBlockSource source { 0, nullptr, countFree, &freed };
    std::shared_ptr<CMBlockBuffer> block;
    // Offset 1 and data length 4 over the five bytes give a view of bytes 2 through 5, so the
    // first data byte is 2.
    ASSERT_EQ(CMBlockBufferCreateWithMemoryBlock(CFAllocator::Default, bytes.data(), bytes.size(), CFAllocator::Null, &source, 1, 4, 0, block), noErr);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->dataLength(), 4u);
    EXPECT_EQ(block->data()[0], 2);

    CMVideoFormatDescriptionRef format;
    ASSERT_EQ(CMVideoFormatDescriptionCreate(CFAllocator::Default, kCMVideoCodecType_JPEG, 600, 180, nullptr, format), noErr);
    // Duration 1/60 s, presentation at 600/60 = 10 s, no decode stamp.
    CMSampleTimingInfo timing { CMTimeMake(1, 60), CMTimeMake(600, 60), kCMTimeInvalid };
    std::size_t size = 4;
    CMSampleBufferRef sample;
    ASSERT_EQ(CMSampleBufferCreateReady(CFAllocator::Default, block, format, 1, 1, &timing, 1, &size, sample), noErr);
    block.reset();
    EXPECT_EQ(freed.count, 0); // the sample buffer still holds it
    // The copy shares ownership, so dropping sample still leaves one owner.
    auto copy = sample;
    sample.reset();
    EXPECT_EQ(freed.count, 0);
    copy.reset();
    EXPECT_EQ(freed.count, 1);
    // The callback gets the start of the caller's memory, not the offset view.
    EXPECT_EQ(freed.block, bytes.data());
}

TEST(CMBlockBufferTest, BadParametersFailAndFreeNothing)
{
    Freed freed;
    std::uint8_t byte = 0;
    CMBlockBufferCustomBlockSource source { 0, nullptr, countFree, &freed };
    struct Case {
        void* memory;
        std::size_t length, offset, dataLength;
        OSStatus expected;
    };
    // Zero length is a length error. Offset 2 past a one-byte block is an offset error, and so is
    // data length 2 at offset 0, which overruns the block.
    for (auto c : { Case { &byte, 0, 0, 0, kCMBlockBufferBadLengthParameterErr }, Case { &byte, 1, 2, 1, kCMBlockBufferBadOffsetParameterErr },
                    Case { &byte, 1, 0, 2, kCMBlockBufferBadOffsetParameterErr } }) {
        std::shared_ptr<CMBlockBuffer> block;
        EXPECT_EQ(CMBlockBufferCreateWithMemoryBlock(CFAllocator::Default, c.memory, c.length, CFAllocator::Null, &source, c.offset,
                                                     c.dataLength, 0, block),
                  c.expected);
        EXPECT_FALSE(block);
    }
    // Only version 0 of the custom source is accepted.
    CMBlockBufferCustomBlockSource badVersion { 1, nullptr, countFree, &freed };
    std::shared_ptr<CMBlockBuffer> block;
    EXPECT_EQ(CMBlockBufferCreateWithMemoryBlock(CFAllocator::Default, &byte, 1, CFAllocator::Null, &badVersion, 0, 1, 0, block),
              kCMBlockBufferBadCustomBlockSourceErr);
    // None of the failed creations hands the caller's memory to the free callback.
    EXPECT_EQ(freed.count, 0);
}

TEST(CMSampleBufferTest, CarriesFormatSizesAndTiming)
{
    std::shared_ptr<CMBlockBuffer> block;
    // Null memory with the default allocator succeeds, the buffer supplying its own 100 bytes.
    ASSERT_EQ(CMBlockBufferCreateWithMemoryBlock(CFAllocator::Default, nullptr, 100, CFAllocator::Default, nullptr, 0, 100, 0, block), noErr);
    CMVideoFormatDescriptionRef format;
    // Pins the constant's numeric value.
    EXPECT_EQ(kCMVideoCodecType_JPEG, 1785750887u);
    // A zero width is rejected and the out parameter stays empty.
    EXPECT_EQ(CMVideoFormatDescriptionCreate(CFAllocator::Default, kCMVideoCodecType_JPEG, 0, 10, nullptr, format), kCMFormatDescriptionError_InvalidParameter);
    EXPECT_FALSE(format);
    ASSERT_EQ(CMVideoFormatDescriptionCreate(CFAllocator::Default, kCMVideoCodecType_JPEG, 600, 180, nullptr, format), noErr);
    EXPECT_EQ(format->dimensions(), (CMVideoDimensions { 600, 180 }));

    // Presentation at 60018/60, the same instant as 1000.3 s.
    CMSampleTimingInfo timing { CMTimeMake(1, 60), CMTimeMake(60018, 60), kCMTimeInvalid };
    std::size_t size = 100;
    CMSampleBufferRef sample;
    ASSERT_EQ(CMSampleBufferCreateReady(CFAllocator::Default, block, format, 1, 1, &timing, 1, &size, sample), noErr);
    EXPECT_EQ(sample->numSamples(), 1);
    EXPECT_EQ(sample->totalSampleSize(), 100u);
    EXPECT_EQ(sample->presentationTimeStamp(), CMTimeMake(60018, 60));
    EXPECT_FALSE(sample->timingInfo()[0].decodeTimeStamp.isValid());
    EXPECT_TRUE(sample->dataIsReady());

    // A missing format description is allowed; a missing data buffer or sizes beyond the data are not.
    EXPECT_EQ(CMSampleBufferCreateReady(CFAllocator::Default, block, nullptr, 1, 1, &timing, 1, &size, sample), noErr);
    EXPECT_EQ(CMSampleBufferCreateReady(CFAllocator::Default, nullptr, format, 1, 1, &timing, 1, &size, sample), kCMSampleBufferError_RequiredParameterMissing);
    EXPECT_FALSE(sample);
    std::size_t tooBig = 101;
    // One sample of 101 bytes cannot fit the 100-byte buffer.
    EXPECT_EQ(CMSampleBufferCreateReady(CFAllocator::Default, block, format, 1, 1, &timing, 1, &tooBig, sample), kCMSampleBufferError_ArrayTooSmall);
    // Two timing entries for a single sample are refused.
    EXPECT_EQ(CMSampleBufferCreateReady(CFAllocator::Default, block, format, 1, 2, &timing, 1, &size, sample), kCMSampleBufferError_InvalidEntryCount);
}
