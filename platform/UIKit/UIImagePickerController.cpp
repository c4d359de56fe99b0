/*
 * Turns a host's answer into the info dictionary passed to the picker's delegate. Hosts call
 * hostDidPickImage, hostDidPickFile or hostDidCancel on the main thread. The two pick calls build
 * the info and pass it through finish, which calls the delegate only while its weak pointer still
 * resolves. One presentation hook, a function-local static shared by every picker, is replaced by
 * setPresentationHook and run from viewDidAppear after the base class has run.
 */
#include "UIKit/UIImagePickerController.h"

#include "Foundation/Check.h"
#include "ImageIO/ImageDecoder.h"
#include "UIKit/MainThread.h"

namespace UIKit {

namespace {

UIImagePickerController::PresentationHook& presentationHook()
{
    // Built on first call; an empty function means no host is listening.
    static UIImagePickerController::PresentationHook hook;
    return hook;
}

} // namespace

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker)
{
    // hostDidCancel reaches this default when the delegate does not override it.
    picker.dismiss(Animated::Yes);
}

std::shared_ptr<UIImagePickerController> UIImagePickerController::create()
{
    requireMainThread("UIImagePickerController.init");
    // The constructor is protected, so the picker is built with new here and owned by a
    // shared_ptr; shared_from_this in viewDidAppear, hostDidCancel and finish needs that owner.
    return std::shared_ptr<UIImagePickerController>(new UIImagePickerController);
}

bool UIImagePickerController::isSourceTypeAvailable(SourceType type)
{
    // No camera here; photos come from files.
    return type != SourceType::camera;
}

void UIImagePickerController::setSourceType(SourceType type)
{
    requireMainThread("UIImagePickerController.sourceType");
    // Only camera fails this check, because isSourceTypeAvailable rejects nothing else.
    QS_CHECK(isSourceTypeAvailable(type), "UIImagePickerController: Source type 1 not available");
    m_sourceType = type;
}

void UIImagePickerController::setPresentationHook(PresentationHook hook)
{
    presentationHook() = std::move(hook);
}

void UIImagePickerController::viewDidAppear(Animated animated)
{
    UINavigationController::viewDidAppear(animated);
    // The hook gets the picker as a shared_ptr, so it can keep the picker while its chooser is
    // open.
    if (auto& hook = presentationHook())
        hook(std::static_pointer_cast<UIImagePickerController>(shared_from_this()));
}

void UIImagePickerController::hostDidPickImage(std::shared_ptr<UIImage> image)
{
    requireMainThread("UIImagePickerController.hostDidPickImage");
    // The media type is set even when the image is null, so a null image gives a dictionary
    // holding only the media type.
    UIImagePickerInfo info { { UIImagePickerControllerMediaType, std::string("public.image") } };
    if (image)
        info[UIImagePickerControllerOriginalImage] = std::move(image);
    finish(std::move(info));
}

void UIImagePickerController::hostDidPickFile(const Foundation::Data& bytes)
{
    requireMainThread("UIImagePickerController.hostDidPickFile");
    UIImagePickerInfo info;
    auto decoded = ImageIO::decodeImage(bytes.data(), bytes.size(), { maximumPickedPixelCount });
    // A failed decode leaves the dictionary completely empty, without a media type either.
    if (decoded) {
        info[UIImagePickerControllerMediaType] = std::string("public.image");
        // The decoded bitmap is wrapped at scale 1, and its EXIF orientation becomes the UIImage
        // orientation.
        info[UIImagePickerControllerOriginalImage]
            = UIImage::create(decoded.value().image, 1, UIImageOrientationFromExif(decoded.value().exifOrientation));
    }
    finish(std::move(info));
}

void UIImagePickerController::hostDidCancel()
{
    requireMainThread("UIImagePickerController.hostDidCancel");
    auto self = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    // With the delegate gone, the picker dismisses itself, the same as the default delegate
    // method.
    if (auto delegate = m_pickerDelegate.lock())
        delegate->imagePickerControllerDidCancel(*self);
    else
        dismiss(Animated::Yes);
}

void UIImagePickerController::finish(UIImagePickerInfo info)
{
    // Keep the picker alive while its delegate dismisses it.
    auto self = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    // Without a live delegate, the info is dropped and nothing dismisses the picker.
    if (auto delegate = m_pickerDelegate.lock())
        delegate->didFinishPickingMediaWithInfo(*self, info);
}

void UIImagePickerController::automationProperties(Foundation::Value::Dictionary& into) const
{
    UINavigationController::automationProperties(into);
    into["sourceType"] = m_sourceType == SourceType::photoLibrary ? "photoLibrary" : (m_sourceType == SourceType::camera ? "camera" : "savedPhotosAlbum");
    into["allowsEditing"] = m_allowsEditing;
}

} // namespace UIKit
