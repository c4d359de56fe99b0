// WebmClip: a small video for pages served on loopback, made by GStreamer's
// encoders (VP8 in WebM, which WebKitGTK plays): a moving test picture, so
// that playback shows as change. Empty when gst-launch-1.0 cannot make it.
// `picture` is videotestsrc's pattern and properties: by default a white
// ball on black; `colourfulMovingPicture` is the colour bars scrolling
// sideways, for tests that read what is drawn.
//
// Header-only, so that benchmarks can use it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace QuillTesting {

inline constexpr const char* colourfulMovingPicture = "pattern=smpte horizontal-speed=6";

inline std::string webmClip(int width, int height, int frames, int framesPerSecond, const std::string& picture = "pattern=ball")
{
    auto path = std::filesystem::temp_directory_path() / ("quillscope-clip-" + std::to_string(getpid()) + ".webm");
    std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(frames) + " " + picture + " ! video/x-raw,width="
        + std::to_string(width) + ",height=" + std::to_string(height) + ",framerate=" + std::to_string(framesPerSecond)
        + "/1 ! vp8enc deadline=1 ! webmmux ! filesink location=" + path.string();
    std::string bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return bytes;
}

} // namespace QuillTesting
