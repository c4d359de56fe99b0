// The browser screen on the scripted web engine, pushed onto a navigation
// stack in a window, with a recording picture-in-picture presenter.
#pragma once

#include "AppBackend/App.h"
#include "Browser/BrowserViewController.h"
#include "Browser/DatabaseService.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "WebKit/PictureInPicturePresenter.h"
#include "WebKit/ScriptedWebEngine.h"

#include "QuillTest.h"

namespace QuillTesting {

class BrowserScreenTest : public QuillTest {
protected:
    BrowserScreenTest()
    {
        // The engine and presenter must be shared before open() creates a screen, so that its web
        // view lands on the scripted page and its picture-in-picture calls are recorded; the
        // destructor clears both again.
        WebKit::WebEngine::setShared(engine);
        WebKit::PictureInPicturePresenter::setShared(presenter);
        // The backend without a server, for the configuration reader.
        if (!AppBackend::App::defaultApp())
            AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt });
    }
    ~BrowserScreenTest() override
    {
        // The window goes first, releasing the navigation stack and the screens it holds, and only
        // then are the shared engine and presenter cleared.
        window.reset();
        WebKit::WebEngine::setShared(nullptr);
        WebKit::PictureInPicturePresenter::setShared(nullptr);
    }

    // Made, given its text or favourite, and pushed as the home screen does.
    std::shared_ptr<Quillscope::BrowserViewController> open(std::optional<std::string> text,
        std::shared_ptr<Quillscope::FavoriteObject> favorite = nullptr)
    {
        auto screen = Quillscope::BrowserViewController::create();
        screen->setHidesBottomBarWhenPushed(true);
        if (favorite)
            screen->favModel = favorite;
        if (text)
            screen->urlString = *text;
        // Each call builds a fresh root, navigation stack and window, replacing any left from an
        // earlier call in the same test.
        root = UIKit::UIViewController::create();
        navigation = UIKit::UINavigationController::create(root);
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        navigation->pushViewController(screen, UIKit::Animated::Yes);
        // Moves the test on by 1 so the animated push completes before the screen is returned to
        // the test.
        advance(1);
        return screen;
    }

    // The page made last by the engine, that is, the one behind the screen opened most recently.
    WebKit::ScriptedWebPage& page() { return engine->lastPage(); }

    std::shared_ptr<Quillscope::FavoriteObject> storeFavorite(const std::string& title, const std::string& url)
    {
        auto favorite = Quillscope::FavoriteObject::create();
        favorite->title = title;
        favorite->urlString = url;
        // Stores the favourite in the shared database; a failed add fails the test, but the object
        // is still returned and can still be opened.
        EXPECT_TRUE(Quillscope::DatabaseService::shared().add(favorite).ok());
        return favorite;
    }

    std::shared_ptr<WebKit::ScriptedWebEngine> engine = WebKit::ScriptedWebEngine::create();
    std::shared_ptr<WebKit::RecordingPictureInPicturePresenter> presenter = WebKit::RecordingPictureInPicturePresenter::create();
    std::shared_ptr<UIKit::UIViewController> root;
    std::shared_ptr<UIKit::UINavigationController> navigation;
    std::shared_ptr<UIKit::UIWindow> window;
};

} // namespace QuillTesting
