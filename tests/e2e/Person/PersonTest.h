// PersonTest: the app as a person meets it. The real quillscope program is
// started as a desktop launcher starts it (no options, standard input
// /dev/null), on an X server and a session bus of the test's own, and is
// driven only by real X input (the XTest extension: the pointer moves, its
// buttons and the keys go down and up as a person's would). The verdict comes
// only from the pixels the X server holds: the app's own model and its own
// screenshot can be right while the screen is wrong.
//
// The app has no automation channel here, so where to click comes from the
// window's fixed layout at its opening size (390 x 844 points at the top left:
// no window manager runs), named in `Place` below; a test that needs more
// reads the screen.
//
// Every wait polls what it checks, with a deadline that only a hang reaches;
// nothing waits for a fixed time.
//
// Header-only; one fixture per test process (CTest runs each case alone).
#pragma once

#include "LoopbackHttpServer.h"
#include "PrivateXServer.h"
#include "QuillTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QuillTesting {

// What part of the screen showed when it was read: RGB, 8 bits a channel.
class ScreenPicture {
public:
    struct Color {
        int red, green, blue;
        bool near(Color other, int tolerance = 24) const
        {
            return std::abs(red - other.red) <= tolerance && std::abs(green - other.green) <= tolerance
                && std::abs(blue - other.blue) <= tolerance;
        }
        // "#RRGGBB", for messages.
        std::string hex() const
        {
            char text[8];
            std::snprintf(text, sizeof text, "#%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
            return text;
        }
        static Color fromHex(const std::string& text)
        {
            auto value = std::stoul(text.substr(text.front() == '#' ? 1 : 0), nullptr, 16);
            return { int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF) };
        }
    };

    ScreenPicture() = default;
    ScreenPicture(int x, int y, int width, int height, std::vector<std::uint8_t> rgb)
        : m_x(x), m_y(y), m_width(width), m_height(height), m_rgb(std::move(rgb)) { }

    bool empty() const { return m_rgb.empty(); }
    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The pixel at screen coordinates inside the picture.
    Color at(int screenX, int screenY) const
    {
        auto i = (std::size_t(screenY - m_y) * std::size_t(m_width) + std::size_t(screenX - m_x)) * 3;
        return { m_rgb[i], m_rgb[i + 1], m_rgb[i + 2] };
    }

    // The mean of (R + G + B) / 3 over every pixel, 0 (black) ... 1 (white).
    double meanGray() const
    {
        if (m_rgb.empty())
            return 0;
        double sum = 0;
        for (auto value : m_rgb)
            sum += value;
        return sum / double(m_rgb.size()) / 255.0;
    }

    // Of all pixels, the share whose brightest channel is above `threshold`.
    double litShare(int threshold = 32) const
    {
        return shareWhere([&](Color c) { return std::max({ c.red, c.green, c.blue }) > threshold; });
    }

    // Of all pixels, the share within `tolerance` of `color` in every channel.
    double shareNear(Color color, int tolerance = 24) const
    {
        return shareWhere([&](Color c) { return c.near(color, tolerance); });
    }

    double shareWhere(const std::function<bool(Color)>& holds) const
    {
        if (m_rgb.empty())
            return 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i + 2 < m_rgb.size(); i += 3)
            count += holds({ m_rgb[i], m_rgb[i + 1], m_rgb[i + 2] });
        return double(count) / double(m_rgb.size() / 3);
    }

    // Of all pixels, the share that differs from `other` (the same area read
    // earlier) by more than `tolerance` in some channel; 1 when the sizes differ.
    double changedShare(const ScreenPicture& other, int tolerance = 16) const
    {
        if (other.m_width != m_width || other.m_height != m_height || m_rgb.empty())
            return 1;
        std::size_t changed = 0;
        for (std::size_t i = 0; i + 2 < m_rgb.size(); i += 3) {
            for (std::size_t c = 0; c < 3; ++c) {
                if (std::abs(int(m_rgb[i + c]) - int(other.m_rgb[i + c])) > tolerance) {
                    ++changed;
                    break;
                }
            }
        }
        return double(changed) / double(m_rgb.size() / 3);
    }

    // The smallest rectangle (screen coordinates) holding every pixel for
    // which `holds` is true; nullopt when none does.
    struct Box {
        int left, top, right, bottom; // right and bottom inclusive
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };
    std::optional<Box> boundsWhere(const std::function<bool(Color)>& holds) const
    {
        std::optional<Box> box;
        for (int row = 0; row < m_height; ++row) {
            for (int column = 0; column < m_width; ++column) {
                auto i = (std::size_t(row) * std::size_t(m_width) + std::size_t(column)) * 3;
                if (!holds({ m_rgb[i], m_rgb[i + 1], m_rgb[i + 2] }))
                    continue;
                int x = m_x + column, y = m_y + row;
                if (!box)
                    box = Box { x, y, x, y };
                box->left = std::min(box->left, x);
                box->top = std::min(box->top, y);
                box->right = std::max(box->right, x);
                box->bottom = std::max(box->bottom, y);
            }
        }
        return box;
    }

    // Writes the picture as a binary PPM, to look at after a failure.
    void save(const std::filesystem::path& path) const
    {
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << m_width << " " << m_height << "\n255\n";
        file.write(reinterpret_cast<const char*>(m_rgb.data()), std::streamsize(m_rgb.size()));
    }

private:
    int m_x { 0 }, m_y { 0 }, m_width { 0 }, m_height { 0 };
    std::vector<std::uint8_t> m_rgb;
};

// A person's hands and eyes on the X server: the pointer and the keys through
// XTest (what the server treats as real input, not events sent to a window),
// and what the screen shows through XGetImage on the root window.
class XSession {
public:
    XSession() : m_display(XOpenDisplay(nullptr))
    {
        // A window can go between listing the app's windows and asking about
        // one (the app closes it), and a read can reach past the screen's
        // edge: the call then answers nothing, instead of Xlib's default
        // handler ending the test process.
        XSetErrorHandler([](Display*, XErrorEvent* error) {
            if (error->error_code != BadWindow && error->error_code != BadDrawable && error->error_code != BadMatch)
                std::fprintf(stderr, "X error %d (request %d)\n", int(error->error_code), int(error->request_code));
            return 0;
        });
    }
    ~XSession()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isOpen() const
    {
        int event, error, major, minor;
        return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    Display* display() const { return m_display; }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void press(unsigned button = 1)
    {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XSync(m_display, False);
    }
    void release(unsigned button = 1)
    {
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
    }
    void click(int x, int y, unsigned button = 1)
    {
        moveTo(x, y);
        press(button);
        release(button);
    }
    // The wheel: button 4 up, 5 down, one notch a click.
    void scroll(int x, int y, int notches)
    {
        moveTo(x, y);
        for (int i = 0; i < std::abs(notches); ++i)
            click(x, y, notches > 0 ? 5 : 4);
    }
    // Presses at `from`, moves to `to` in `steps` motions as a hand does, and
    // releases there. Between motions it waits until the X server has
    // handled the last one (XSync), never for a time.
    void drag(int fromX, int fromY, int toX, int toY, int steps = 12)
    {
        moveTo(fromX, fromY);
        press();
        for (int i = 1; i <= steps; ++i)
            moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        release();
    }

    // One key by its X keysym name ("Return", "Escape", "BackSpace", "Tab",
    // "a"), with Shift held when the keysym sits on the key's shifted level.
    void key(const std::string& keysymName)
    {
        KeySym keysym = XStringToKeysym(keysymName.c_str());
        if (keysym != NoSymbol)
            keySym(keysym);
    }
    // Text typed key by key (printable ASCII).
    void type(const std::string& text)
    {
        for (unsigned char c : text) {
            if (c == '\n')
                keySym(XK_Return);
            else if (c == ' ')
                keySym(XK_space);
            else
                keySym(KeySym(c)); // Latin-1 keysyms are their code points
        }
    }

    // What the screen shows in an area (root window coordinates).
    ScreenPicture read(int x, int y, int width, int height) const
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
        auto channel = [](unsigned long pixel, unsigned long mask) {
            if (!mask)
                return std::uint8_t(0);
            int shift = __builtin_ctzl(mask);
            unsigned long value = (pixel & mask) >> shift, maximum = mask >> shift;
            return std::uint8_t(value * 255 / maximum);
        };
        std::size_t i = 0;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                auto pixel = XGetPixel(image, column, row);
                rgb[i++] = channel(pixel, image->red_mask);
                rgb[i++] = channel(pixel, image->green_mask);
                rgb[i++] = channel(pixel, image->blue_mask);
            }
        }
        XDestroyImage(image);
        return ScreenPicture(x, y, width, height, std::move(rgb));
    }

    // The shown top-level windows of a process: their title, place and size
    // as the X server has them.
    struct TopLevel {
        Window id;
        std::string title;
        int x, y, width, height;
    };
    std::vector<TopLevel> windowsOf(pid_t pid) const
    {
        std::vector<TopLevel> found;
        Window root = DefaultRootWindow(m_display), parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return found;
        Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (pidAtom == None || propertyCardinal(children[i], pidAtom) != std::optional<long>(pid))
                continue;
            char* name = nullptr;
            std::string title;
            if (XFetchName(m_display, children[i], &name) && name) {
                title = name;
                XFree(name);
            }
            found.push_back({ children[i], title, attributes.x, attributes.y, attributes.width, attributes.height });
        }
        if (children)
            XFree(children);
        return found;
    }

    // The window that has the keyboard focus.
    Window focus() const
    {
        Window window = None;
        int revert;
        XGetInputFocus(m_display, &window, &revert);
        return window;
    }

private:
    void keySym(KeySym keysym)
    {
        KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (!code)
            return;
        bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym && XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym;
        KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        XSync(m_display, False);
    }

    std::optional<long> propertyCardinal(Window window, Atom property) const
    {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) != Success || !data)
            return std::nullopt;
        std::optional<long> value;
        if (items == 1 && format == 32)
            value = *reinterpret_cast<long*>(data);
        XFree(data);
        return value;
    }

    Display* m_display;
};

// The two controls of a floating window: back to the app, and close.
enum class FloatingControl { backToTheApp, close };

class PersonTest : public QuillTesting::RealTimeQuillTest {
protected:
    using Color = ScreenPicture::Color;
    using Clock = std::chrono::steady_clock;

    // Where things are in the app's window at its opening size, 390 x 844
    // points at the top left (no window manager, scale 1). The window's
    // layout puts them there; a test that fails to find one looks at the
    // screen picture it saves.
    struct Place {
        int x, y;
    };
    struct Places {
        static constexpr int windowWidth = 390;
        static constexpr int windowHeight = 844;
        // The tab bar's tabs (PiP, PiP Tools, Settings), along the bottom.
        static constexpr Place homeTab { 65, 812 };
        static constexpr Place pipToolsTab { 195, 812 };
        static constexpr Place settingsTab { 325, 812 };
        // Home: the link field (20, 63, 310 x 44) and the favourites' grid
        // below the texts (its first tile at the top left).
        static constexpr Place homeLinkField { 175, 85 };
        static constexpr int favoritesTop = 211;
        // The browser screen: the navigation bar (44 high) with the back
        // button at the left and the close button at the right; the page
        // between it and the bottom bar (0, 44, 390 x 734); the bottom bar's
        // buttons.
        static constexpr Place browserBack { 30, 22 };
        static constexpr Place browserClose { 360, 22 };
        static constexpr int pageTop = 44, pageBottom = 778;
        static constexpr Place browserPrevious { 33, 811 };
        static constexpr Place browserNext { 91, 811 };
        static constexpr Place browserPip { 195, 811 };
        static constexpr Place browserBookmark { 284, 811 };
        static constexpr Place browserShare { 322, 811 };
        static constexpr Place browserReload { 362, 811 };
    };

    void SetUp() override
    {
        xServer = std::make_unique<PrivateXServer>();
        if (!xServer->isRunning())
            GTEST_SKIP() << "needs Xvfb";
        bus = std::make_unique<PrivateSessionBus>();
        if (!bus->isRunning())
            GTEST_SKIP() << "needs dbus-daemon";
        x = std::make_unique<XSession>();
        ASSERT_TRUE(x->isOpen()) << "the X server has no XTest extension";
        setenv("QUILLSCOPE_HOME", home().c_str(), 1);
        setenv("QUILLSCOPE_SOFTWARE_RENDERING", "1", 1);
        // Pages on made-up hosts (the browser takes only names with a
        // top-level domain as addresses) reach the loopback server as the
        // HTTP proxy.
        server.start();
        auto proxy = server.url("");
        setenv("http_proxy", proxy.c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            if (!waitForExit(60)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_pid = -1;
            }
        }
        if (HasFailure()) {
            std::cerr << "--- the app's output ---\n" << appOutput() << "--- end ---\n";
            if (x && x->isOpen()) {
                auto path = std::filesystem::temp_directory_path() / ("quillscope-person-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ppm");
                x->read(0, 0, 1280, 1024).save(path);
                std::cerr << "the screen at the end: " << path << "\n";
            }
        }
        server.stop();
    }

    // The next launch goes straight to the tab bar (onboarding's pages play
    // video and take four taps).
    void skipOnboarding()
    {
        std::filesystem::create_directories(home() / "config");
        std::ofstream(home() / "config" / "remote-config.json") << R"({"onboarding_enabled": false})";
    }

    // Starts quillscope as a launcher does: no options, standard input
    // /dev/null, its output kept in a file for the failure message.
    void launch()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        auto output = (home() / "app-output.txt").string();
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const char* argv[] = { QUILLSCOPE_BINARY, nullptr };
        int status = posix_spawn(&m_pid, QUILLSCOPE_BINARY, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(status, 0) << "cannot start " << QUILLSCOPE_BINARY;
    }

    // Launches with onboarding skipped and waits for the home screen on the
    // screen: the window is there and its link field is drawn.
    void launchToTheHomeScreen()
    {
        skipOnboarding();
        launch();
        ASSERT_TRUE(waitUntil([&] { return appWindow().has_value() && homeScreenShown(); }))
            << "the home screen never showed";
    }

    // Home is on the screen: the dark "Favorites" title under the link
    // field, and the PiP tab selected (its blue icon) in the tab bar.
    bool homeScreenShown()
    {
        auto title = x->read(20, 127, 120, 28);
        auto dark = [](Color c) { return std::max({ c.red, c.green, c.blue }) < 80; };
        return !title.empty() && title.shareWhere(dark) > 0.05 && tabSelected(Places::homeTab);
    }

    // The tab bar is shown with this tab selected (its icon blue). A screen
    // pushed over the tab bar hides it once the push has come to rest.
    bool tabSelected(Place tab)
    {
        auto icon = x->read(tab.x - 20, 798, 40, 32);
        return !icon.empty() && icon.shareWhere([](Color c) { return c.blue > 200 && c.red < 80 && c.green < 160; }) > 0.05;
    }

    // Everything the app wrote to standard output and error so far.
    std::string appOutput() const
    {
        std::ifstream file(home() / "app-output.txt");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    pid_t appPid() const { return m_pid; }

    // The app's main window as the X server has it.
    std::optional<XSession::TopLevel> appWindow() const { return windowTitled("Quillscope"); }
    std::optional<XSession::TopLevel> windowTitled(const std::string& title) const
    {
        for (auto& window : x->windowsOf(m_pid)) {
            if (window.title == title)
                return window;
        }
        return std::nullopt;
    }
    // The app's shown top-level windows other than its main window (the
    // floating picture-in-picture window, the share window, ...).
    std::vector<XSession::TopLevel> otherWindows() const
    {
        auto windows = x->windowsOf(m_pid);
        windows.erase(std::remove_if(windows.begin(), windows.end(), [](auto& window) { return window.title == "Quillscope"; }), windows.end());
        return windows;
    }

    // Page video's floating window: the picture over a dark bar that holds,
    // at its right, the back-to-the-app control, the close control and the
    // resize grip. The bar's height is read from the screen (the rows at the
    // window's bottom left in the bar's colour), so that any video's shape
    // will do; where a control's centre is.
    Place pageVideoWindowControl(const XSession::TopLevel& window, FloatingControl control) const
    {
        auto column = x->read(window.x + 4, window.y, 1, window.height);
        int bar = 0;
        while (bar < window.height && column.at(window.x + 4, window.y + window.height - 1 - bar).near(Color::fromHex("#1C1C1E"), 6))
            ++bar;
        int fromRight = control == FloatingControl::close ? 36 : 70;
        return { window.x + window.width - fromRight, window.y + window.height - std::max(bar, 1) / 2 };
    }

    // Polls `done` until it holds or `seconds` have passed (a deadline only a
    // hang reaches: at load 50 a web process took over 30 s to start).
    bool waitUntil(const std::function<bool()>& done, double seconds = 120)
    {
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (!done()) {
            if (Clock::now() >= deadline)
                return false;
            int status;
            if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                ADD_FAILURE() << "the app ended (status " << status << ")";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a poll's pace, not a wait for something
        }
        return true;
    }

    // Reads an area of the screen until it satisfies `holds`; the last
    // reading either way.
    ScreenPicture waitForPicture(int left, int top, int width, int height, const std::function<bool(const ScreenPicture&)>& holds, double seconds = 120)
    {
        ScreenPicture last;
        waitUntil([&] {
            last = x->read(left, top, width, height);
            return !last.empty() && holds(last);
        }, seconds);
        return last;
    }

    // An alert over the middle of the page area: the bounds of its light box
    // (screen coordinates) over the dimmed page, once it shows; nullopt when
    // none shows within `seconds`.
    std::optional<ScreenPicture::Box> waitForAlertBox(double seconds = 60)
    {
        auto light = [](Color c) { return std::min({ c.red, c.green, c.blue }) > 225; };
        std::optional<ScreenPicture::Box> box;
        bool shown = waitUntil([&] {
            auto page = pageArea();
            box = page.boundsWhere(light);
            return box && box->width() > 200 && box->height() > 60 && std::abs((box->left + box->right) / 2 - Places::windowWidth / 2) < 10
                && page.shareWhere(light) < 0.3;
        }, seconds);
        return shown ? box : std::nullopt;
    }

    // The page area of the browser screen, as shown now.
    ScreenPicture pageArea() { return x->read(0, Places::pageTop, Places::windowWidth, Places::pageBottom - Places::pageTop); }

    // Types an address into home's link field and opens it with Return.
    void openFromHome(const std::string& address)
    {
        x->click(Places::homeLinkField.x, Places::homeLinkField.y);
        x->type(address);
        x->key("Return");
    }

    // Routes a page of one colour (with `body` inside) under `path` of the
    // loopback server.
    void servePage(const std::string& path, const std::string& title, const std::string& background, const std::string& body = "")
    {
        server.route(path, LoopbackHttpServer::Response::ok("<!doctype html><html><head><meta name=viewport content='width=device-width'><title>" + title
                + "</title></head><body style=\"margin:0;background:" + background + "\">" + body + "</body></html>",
            "text/html"));
    }

    // Waits for the app to end (after SIGTERM, a close); its exit status, or
    // nullopt when it is still running after `seconds`.
    std::optional<int> waitForExit(double seconds)
    {
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (m_pid > 0 && Clock::now() < deadline) {
            int status;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    std::unique_ptr<PrivateXServer> xServer;
    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<XSession> x;
    LoopbackHttpServer server;

private:
    pid_t m_pid { -1 };
};

} // namespace QuillTesting
