// Wrapping one encoded picture into a sample buffer that a sample-buffer
// display layer accepts: one JPEG sample, described as a 'jpeg' video frame of
// the picture's pixel size, stamped with the host clock's current time at
// timescale 60 and lasting 1/60 s.
//
// The JPEG bytes are copied once, into memory the block buffer owns and
// releases exactly once when it goes. Runs on the caller's thread (the main
// thread in the frame tick); keeps no state between calls.
#pragma once

#include "CoreMedia/CMBlockBuffer.h"
#include "CoreMedia/CMSampleBuffer.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "UIKit/UIImage.h"

#include <cstddef>
#include <memory>

namespace Quillscope {

// The errors of sample-buffer encoding; a description is the case's name.
enum class CMEncodingError { cmBlockCreationFailed };
inline constexpr const char* CMEncodingErrorDomain = "Quillscope.CMEncodingError";
Foundation::Error makeError(CMEncodingError);

// UIImage.makeSampleBuffer: a ready sample buffer over `jpegData`, the JPEG
// representation of `image`; nullptr when the image has no bitmap (nothing
// printed) or a buffer cannot be made (a console line says which).
CoreMedia::CMSampleBufferRef makeSampleBuffer(const UIKit::UIImage& image, const Foundation::Data& jpegData);

// Data.makeBlockBuffer: a block buffer over a private copy of the bytes.
Foundation::Result<std::shared_ptr<CoreMedia::CMBlockBuffer>> makeBlockBuffer(const Foundation::Data& bytes);

// How many block-buffer copies are alive now (for memory checks).
std::size_t liveBlockBufferCopies();

} // namespace Quillscope
