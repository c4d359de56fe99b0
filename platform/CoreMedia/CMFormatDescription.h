// CMVideoFormatDescription: what the samples of a video stream are (codec
// and picture size in pixels). Immutable; any thread.
#pragma once

#include "CoreMedia/CMBase.h"

#include <cstdint>
#include <memory>

namespace CoreMedia {

using CMVideoCodecType = FourCharCode;
constexpr CMVideoCodecType kCMVideoCodecType_JPEG = fourCharCode("jpeg"); // 1785750887

constexpr OSStatus kCMFormatDescriptionError_InvalidParameter = -12710;

struct CMVideoDimensions {
    std::int32_t width { 0 }, height { 0 };
    bool operator==(const CMVideoDimensions&) const = default;
};

class CMVideoFormatDescription {
public:
    CMVideoCodecType codecType() const { return m_codec; }
    CMVideoDimensions dimensions() const { return m_dimensions; }

private:
    friend OSStatus CMVideoFormatDescriptionCreate(CFAllocator, CMVideoCodecType, std::int32_t, std::int32_t, const void*,
        std::shared_ptr<const CMVideoFormatDescription>&);
    CMVideoFormatDescription() = default;
    CMVideoCodecType m_codec { 0 };
    CMVideoDimensions m_dimensions;
};

using CMVideoFormatDescriptionRef = std::shared_ptr<const CMVideoFormatDescription>;

// Fails with kCMFormatDescriptionError_InvalidParameter for a size that is
// not positive. Extensions are not supported (pass nullptr).
OSStatus CMVideoFormatDescriptionCreate(CFAllocator, CMVideoCodecType codecType, std::int32_t width, std::int32_t height,
    const void* extensions, CMVideoFormatDescriptionRef& formatDescriptionOut);

} // namespace CoreMedia
