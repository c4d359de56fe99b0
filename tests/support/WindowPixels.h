// WindowPixels: what an X window shows on the screen, read back from the X
// server (ImageMagick's `import`), for tests of what a user sees: how much
// of an area is not black, how much of it is colourful (a test picture's
// bars, never a page's white or a window's black), and how much changed
// between two reads (a picture that moves).
//
// Header-only; needs DISPLAY (Xvfb) and ImageMagick.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace QuillTesting {

class WindowPixels {
public:
    // The window's pixels (an X window id, decimal or 0x...), or of the
    // part `width` x `height` at `x`, `y` in it; empty when it cannot be read.
    static WindowPixels read(const std::string& window, int x = 0, int y = 0, int width = 0, int height = 0)
    {
        std::string crop = width > 0 && height > 0
            ? " -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage"
            : std::string();
        std::string command = "import -silent -window " + window + crop + " -depth 8 ppm:- 2>/dev/null";
        WindowPixels pixels;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return pixels;
        std::string bytes;
        std::array<char, 65536> buffer;
        while (auto count = std::fread(buffer.data(), 1, buffer.size(), pipe))
            bytes.append(buffer.data(), count);
        pclose(pipe);
        // Binary PPM: "P6 <width> <height> <maximum>" and one white-space byte, then RGB.
        std::istringstream header(bytes);
        std::string magic;
        int w = 0, h = 0, maximum = 0;
        header >> magic >> w >> h >> maximum;
        if (magic != "P6" || w <= 0 || h <= 0 || maximum != 255)
            return pixels;
        auto start = std::size_t(header.tellg()) + 1;
        if (bytes.size() < start + std::size_t(w) * std::size_t(h) * 3)
            return pixels;
        pixels.m_width = w;
        pixels.m_height = h;
        pixels.m_rgb.assign(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(start + std::size_t(w) * std::size_t(h) * 3));
        return pixels;
    }

    bool empty() const { return m_rgb.empty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Of all pixels, the share whose brightest channel is above `threshold`.
    double nonBlackFraction(int threshold = 24) const
    {
        return share([&](const std::uint8_t* p) { return std::max({ p[0], p[1], p[2] }) > threshold; });
    }
    // The share of strongly coloured pixels: channels at least `spread` apart.
    double colourfulFraction(int spread = 80) const
    {
        return share([&](const std::uint8_t* p) { return std::max({ p[0], p[1], p[2] }) - std::min({ p[0], p[1], p[2] }) >= spread; });
    }
    // The share of pixels that differ from the same pixel of `other` by more than `threshold` in a channel.
    double changedFraction(const WindowPixels& other, int threshold = 40) const
    {
        if (other.m_width != m_width || other.m_height != m_height || empty())
            return 0;
        std::size_t changed = 0;
        for (std::size_t i = 0; i + 2 < m_rgb.size(); i += 3) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(m_rgb[i + c]) - int(other.m_rgb[i + c])) > threshold) {
                    ++changed;
                    break;
                }
            }
        }
        return double(changed) / double(m_rgb.size() / 3);
    }

    std::string describe() const
    {
        char text[160];
        std::snprintf(text, sizeof text, "%dx%d, %.1f%% not black, %.1f%% colourful", m_width, m_height,
            100 * nonBlackFraction(), 100 * colourfulFraction());
        return text;
    }

private:
    template<typename Test> double share(Test test) const
    {
        if (empty())
            return 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i + 2 < m_rgb.size(); i += 3)
            count += test(&m_rgb[i]) ? 1 : 0;
        return double(count) / double(m_rgb.size() / 3);
    }

    int m_width { 0 }, m_height { 0 };
    std::vector<std::uint8_t> m_rgb;
};

// Fed with reads of one area, in a test's own wait: true once the area shows
// a picture (mostly not black, much of it colourful) that has changed since
// the first such read, i.e. a video playing.
class MovingPicture {
public:
    bool seen(WindowPixels pixels)
    {
        m_last = std::move(pixels);
        if (m_last.nonBlackFraction() < 0.5 || m_last.colourfulFraction() < 0.3)
            return false;
        if (m_first.empty())
            m_first = m_last;
        m_changed = m_last.changedFraction(m_first);
        return m_changed > 0.05;
    }

    std::string describe() const
    {
        return "first " + (m_first.empty() ? std::string("none") : m_first.describe()) + "; last " + m_last.describe()
            + "; " + std::to_string(int(m_changed * 100)) + "% changed";
    }

private:
    WindowPixels m_first, m_last;
    double m_changed { 0 };
};

} // namespace QuillTesting
