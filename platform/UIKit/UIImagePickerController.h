// UIImagePickerController: lets the user pick a photo and hands it to its
// delegate in an info dictionary.
//
// The picker is a navigation controller that the app presents. Picking is
// the host's job: the desktop host opens a file chooser when the picker
// appears (presentation hook), the headless host waits for a test. Either
// answers through hostDidPickImage() / hostDidPickFile() / hostDidCancel().
// A picked file is decoded here, untrusted: a file that is no image, or a
// damaged one, gives an info dictionary without an original image; a very
// large photo is decoded at a reduced size (at most maximumPickedPixelCount
// pixels) so the app stays responsive; the photo's EXIF orientation becomes
// the image's orientation.
//
// Main thread only. The delegate is held weakly. A delegate that does not
// handle cancelling gets the platform's default: the picker dismisses itself.
#pragma once

#include "Foundation/Value.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace UIKit {

class UIImagePickerController;

inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";

using UIImagePickerInfoValue = std::variant<std::shared_ptr<UIImage>, std::string>;
using UIImagePickerInfo = std::map<std::string, UIImagePickerInfoValue>;

class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    // imagePickerController:didFinishPickingMediaWithInfo:
    virtual void didFinishPickingMediaWithInfo(UIImagePickerController&, const UIImagePickerInfo&) { }
    // imagePickerControllerDidCancel: the default dismisses the picker.
    virtual void imagePickerControllerDidCancel(UIImagePickerController&);
};

class UIImagePickerController : public UINavigationController {
public:
    enum class SourceType { photoLibrary, camera, savedPhotosAlbum };
    static constexpr std::size_t maximumPickedPixelCount = 16'000'000;

    static std::shared_ptr<UIImagePickerController> create();
    static bool isSourceTypeAvailable(SourceType);

    std::shared_ptr<UIImagePickerControllerDelegate> pickerDelegate() const { return m_pickerDelegate.lock(); }
    // The object is the picker's delegate and, when it is one, its
    // navigation controller delegate too (the platform's single delegate).
    template<typename T>
    void setDelegate(const std::shared_ptr<T>& delegate)
    {
        if constexpr (std::is_base_of_v<UIImagePickerControllerDelegate, T>)
            m_pickerDelegate = delegate;
        if constexpr (std::is_base_of_v<UINavigationControllerDelegate, T>)
            UINavigationController::setDelegate(delegate);
    }

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }

    // For hosts, called each time a picker has appeared.
    using PresentationHook = std::function<void(const std::shared_ptr<UIImagePickerController>&)>;
    static void setPresentationHook(PresentationHook);

    // For hosts and tests: the user's answer.
    void hostDidPickImage(std::shared_ptr<UIImage>);
    void hostDidPickFile(const Foundation::Data& bytes);
    void hostDidCancel();

    void viewDidAppear(Animated) override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UIImagePickerController() = default;

private:
    void finish(UIImagePickerInfo);

    std::weak_ptr<UIImagePickerControllerDelegate> m_pickerDelegate;
    SourceType m_sourceType { SourceType::photoLibrary };
    bool m_allowsEditing { false };
};

} // namespace UIKit
