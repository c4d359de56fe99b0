// The image picker's file chooser on a real display (Xvfb in CI), with the
// PiP Tools screen's photo tile.
#include "Services/ImagePickerFileChooser.h"

#include "PiP/PiPViewController.h"
#include "PiP/PipToolsViewController.h"
#include "QuillTest.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include <gtk/gtk.h>

#include <fstream>

using namespace Quillscope;

namespace {

// Builds the PiP Tools grid inside a navigation controller in a visible key window, so a tap on
// its photo tile presents the image picker, which the installed chooser answers with a GTK file
// dialog; each test then drives that dialog by emitting its signals directly.
class ImagePickerFileChooserTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override
    {
        // GTK needs an X11 or Wayland display, so without either variable the test is skipped
        // rather than failing inside gtk_init_check.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "the file chooser needs a display: run under xvfb-run";
        ASSERT_TRUE(gtk_init_check());
        // Done before anything is presented, so GLib sources such as the chooser's answer are
        // dispatched while the tests spin the app's run loop.
        Foundation::RunLoop::main().attachToGLibMainContext();
        Desktop::ImagePickerFileChooser::install(nullptr);
        tools = PipToolsViewController::create();
        navigation = UIKit::UINavigationController::create(tools);
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Lays the grid out now so its cells exist when openChooser taps one; before layout the
        // tap would find no item.
        tools->collection.lock()->layoutIfNeeded();
    }

    // Uninstalling here leaves the next test to install its own chooser.
    void TearDown() override { Desktop::ImagePickerFileChooser::uninstall(); }

    // Taps the photo tile and waits for the chooser.
    GtkNativeDialog* openChooser()
    {
        EXPECT_TRUE(tools->collection.lock()->tapItemAt(UIKit::IndexPath(2, 0)));
        GtkNativeDialog* chooser = nullptr;
        // The dialog appears only after the picker's presentation runs, so the test polls; on
        // timeout chooser stays null and callers stop on their ASSERT.
        EXPECT_TRUE(runUntil([&] { return (chooser = Desktop::ImagePickerFileChooser::openChooser()) != nullptr; }));
        return chooser;
    }

    // Selects the file in the chooser, as a click on it does.
    void select(GtkNativeDialog* chooser, const std::filesystem::path& path)
    {
        GFile* file = g_file_new_for_path(path.c_str());
        gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), file, nullptr);
        g_object_unref(file);
        // The chooser reads the folder first; the selection holds once it has.
        EXPECT_TRUE(runUntil([&] {
            GFile* selected = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
            bool ready = selected != nullptr;
            // gtk_file_chooser_get_file hands back a new reference, released here after only
            // checking it for null.
            g_clear_object(&selected);
            return ready;
        })) << "the chooser never selected " << path;
    }

    // Selection must hold before the accept, or the chooser would answer with no file.
    void choose(GtkNativeDialog* chooser, const std::filesystem::path& path)
    {
        select(chooser, path);
        // The response signal's argument is an int, so the enum is converted before it passes
        // through the varargs.
        g_signal_emit_by_name(chooser, "response", int(GTK_RESPONSE_ACCEPT));
    }

    // A 40 x 30 JPEG photo.
    static Foundation::Data photo()
    {
        // Scale 1 makes the bitmap exactly 40 by 30 pixels, which the width check in the first
        // test relies on.
        UIKit::UIGraphicsBeginImageContextWithOptions({ 40, 30 }, CoreGraphics::Opaque::Yes, 1);
        UIKit::UIGraphicsGetCurrentContext()->setFillColor({ 0.9, 0.2, 0.1, 1 });
        UIKit::UIGraphicsGetCurrentContext()->fill(UIKit::CGRect::make(0, 0, 40, 30));
        auto image = UIKit::UIGraphicsGetImageFromCurrentImageContext();
        UIKit::UIGraphicsEndImageContext();
        return UIKit::UIImageJPEGRepresentation(*image, 0.9).value();
    }

    std::shared_ptr<PiPViewController> pushedScreen()
    {
        // Null while the tools grid is still on top, so bool(pushedScreen()) serves as the wait
        // condition.
        return std::dynamic_pointer_cast<PiPViewController>(navigation->topViewController());
    }

    std::filesystem::path writeFile(const std::string& name, const Foundation::Data& bytes)
    {
        auto path = home() / name;
        // Binary mode keeps the JPEG bytes intact; the temporary stream is closed at the end of
        // the statement, so the file is complete before the chooser reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::shared_ptr<PipToolsViewController> tools;
    std::shared_ptr<UIKit::UINavigationController> navigation;
    std::shared_ptr<UIKit::UIWindow> window;
};

} // namespace

TEST_F(ImagePickerFileChooserTest, AChosenPhotoOpensThePhotoScreen)
{
    GtkNativeDialog* chooser = openChooser();
    ASSERT_TRUE(chooser);
    // Filtered to images.
    GListModel* filters = gtk_file_chooser_get_filters(GTK_FILE_CHOOSER(chooser));
    ASSERT_EQ(g_list_model_get_n_items(filters), 1u);
    // gtk_file_chooser_get_filters returns a new reference to the list model.
    g_object_unref(filters);

    choose(chooser, writeFile("photo.jpg", photo()));
    ASSERT_TRUE(runUntil([&] { return bool(pushedScreen()); }));
    auto photo = pushedScreen()->pipContent()->pipImage;
    ASSERT_TRUE(photo && photo->cgImage());
    // A width of 40 shows the pushed image was decoded from the chosen file itself.
    EXPECT_EQ(photo->cgImage()->width(), 40u);
    // Once answered, the chooser no longer counts as open.
    EXPECT_FALSE(Desktop::ImagePickerFileChooser::openChooser());
}

TEST_F(ImagePickerFileChooserTest, CancelAndFilesThatAreNoPhotoOpenNothing)
{
    // Cancel: back to the grid.
    GtkNativeDialog* chooser = openChooser();
    ASSERT_TRUE(chooser);
    g_signal_emit_by_name(chooser, "response", int(GTK_RESPONSE_CANCEL));
    // Waits until the picker has been dismissed.
    ASSERT_TRUE(runUntil([&] { return !tools->imagePicker->presentingViewController(); }));
    EXPECT_EQ(navigation->topViewController(), tools);

    // A file that is no image: the picker answers without a photo and goes.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    // The .jpg name passes an image filter, but the five bytes cannot be decoded as a picture.
    choose(chooser, writeFile("notes.jpg", { 'h', 'e', 'l', 'l', 'o' }));
    ASSERT_TRUE(runUntil([&] { return !tools->imagePicker->presentingViewController(); }));
    EXPECT_EQ(navigation->topViewController(), tools);

    // A file that is gone by the time it is read: cancelled.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    auto vanishing = writeFile("vanished.jpg", photo());
    select(chooser, vanishing);
    // Removed after selecting, so the chooser still holds the path but reading it fails once the
    // answer is accepted.
    std::filesystem::remove(vanishing);
    g_signal_emit_by_name(chooser, "response", int(GTK_RESPONSE_ACCEPT));
    ASSERT_TRUE(runUntil([&] { return !tools->imagePicker->presentingViewController(); }));
    EXPECT_EQ(navigation->topViewController(), tools);
}
