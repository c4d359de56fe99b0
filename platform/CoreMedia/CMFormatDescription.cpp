/*
 * Builds immutable video format descriptions, rejecting bad sizes and any extensions before
 * allocating.
 */
#include "CoreMedia/CMFormatDescription.h"

namespace CoreMedia {

OSStatus CMVideoFormatDescriptionCreate(CFAllocator, CMVideoCodecType codecType, std::int32_t width, std::int32_t height,
    const void* extensions, CMVideoFormatDescriptionRef& formatDescriptionOut)
{
    formatDescriptionOut.reset();
    // A non-null extensions pointer fails like a bad size, since the description stores only the
    // codec and the dimensions.
    if (width <= 0 || height <= 0 || extensions)
        return kCMFormatDescriptionError_InvalidParameter;
    auto description = std::shared_ptr<CMVideoFormatDescription>(new CMVideoFormatDescription);
    description->m_codec = codecType;
    description->m_dimensions = { width, height };
    formatDescriptionOut = std::move(description);
    return noErr;
}

} // namespace CoreMedia
