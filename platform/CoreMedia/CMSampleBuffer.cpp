/*
 * Builds sample buffers and compares their bytes. Creation checks counts and pointers, copies the
 * timing and size arrays, and hands out the buffer only once the sizes fit the data. The
 * comparison reads those sizes through totalSampleSize.
 */
#include "CoreMedia/CMSampleBuffer.h"

#include <algorithm>
#include <cstring>

namespace CoreMedia {

std::size_t CMSampleBuffer::totalSampleSize() const
{
    // A single size entry applies to every sample: 1000 bytes with 3 samples is 3000. With no
    // entries the loop gives 0.
    if (m_sizes.size() == 1)
        return m_sizes.front() * std::size_t(m_numSamples);
    std::size_t total = 0;
    for (auto size : m_sizes)
        total += size;
    return total;
}

OSStatus CMSampleBufferCreateReady(CFAllocator, std::shared_ptr<const CMBlockBuffer> dataBuffer, CMVideoFormatDescriptionRef formatDescription,
    std::int64_t numSamples, std::int64_t numSampleTimingEntries, const CMSampleTimingInfo* sampleTimingArray,
    std::int64_t numSampleSizeEntries, const std::size_t* sampleSizeArray, CMSampleBufferRef& sampleBufferOut)
{
    sampleBufferOut.reset();
    if (numSamples < 0 || numSampleTimingEntries < 0 || numSampleSizeEntries < 0)
        return kCMSampleBufferError_InvalidEntryCount;
    if ((numSamples > 0 && !dataBuffer) || (numSampleTimingEntries > 0 && !sampleTimingArray) || (numSampleSizeEntries > 0 && !sampleSizeArray))
        return kCMSampleBufferError_RequiredParameterMissing;
    // More than one timing or size entry must match the sample count, so 3 samples accept 0, 1 or
    // 3 entries.
    if (numSampleTimingEntries > 1 && numSampleTimingEntries != numSamples)
        return kCMSampleBufferError_InvalidEntryCount;
    if (numSampleSizeEntries > 1 && numSampleSizeEntries != numSamples)
        return kCMSampleBufferError_InvalidEntryCount;

    auto buffer = std::shared_ptr<CMSampleBuffer>(new CMSampleBuffer);
    buffer->m_dataBuffer = std::move(dataBuffer);
    buffer->m_format = std::move(formatDescription);
    buffer->m_numSamples = numSamples;
    buffer->m_timing.assign(sampleTimingArray, sampleTimingArray + numSampleTimingEntries);
    buffer->m_sizes.assign(sampleSizeArray, sampleSizeArray + numSampleSizeEntries);
    // Checked after the arrays are copied, because totalSampleSize reads them. On failure the new
    // buffer is dropped and the out-parameter stays empty.
    if (buffer->m_dataBuffer && buffer->totalSampleSize() > buffer->m_dataBuffer->dataLength())
        return kCMSampleBufferError_ArrayTooSmall;
    sampleBufferOut = std::move(buffer);
    return noErr;
}

bool CMSampleBufferHasSameData(const CMSampleBufferRef& a, const CMSampleBufferRef& b)
{
    if (!a || !b || !a->dataBuffer() || !b->dataBuffer())
        return false;
    if (a == b)
        return true;
    auto blockA = a->dataBuffer(), blockB = b->dataBuffer();
    // Only the bytes the sizes cover are compared, capped at each data length, so bytes beyond
    // them do not matter.
    std::size_t sizeA = std::min(a->totalSampleSize(), blockA->dataLength());
    std::size_t sizeB = std::min(b->totalSampleSize(), blockB->dataLength());
    return sizeA == sizeB && std::memcmp(blockA->data(), blockB->data(), sizeA) == 0;
}

} // namespace CoreMedia
