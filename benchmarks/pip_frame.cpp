// One PiP frame tick (draw, JPEG at quality 1.0, sample buffer, enqueue) for
// the clock label and for a 12-megapixel photo, each beside a bare
// libjpeg-turbo encode of the same pixels at the same settings. A picture is
// encoded once and its bytes reused while it stays the same, so a steady
// photo tick (new time stamp, same bytes) must stay within 0.05x of the bare
// encode; the clock tick, which draws and encodes again only when its text
// changes (about one tick in three), must stay below its bare encode.
#include "Foundation/RunLoop.h"
#include "ImageIO/ImageEncoder.h"
#include "PiP/SampleBufferEncoding.h"
#include "PiP/UIViewAsImage.h"
#include "PiP/VideoProvider.h"
#include "UIKit/UIGraphics.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

using namespace Quillscope;

namespace {

void setUpMainLoop()
{
    static bool done = false;
    if (!done) {
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
        done = true;
    }
}

// A photo-like picture: smooth gradients, edges and fine grain, so JPEG has
// real work (about 1 byte per pixel at quality 1.0, like a camera photo).
std::shared_ptr<UIKit::UIImage> makePhoto(std::size_t width, std::size_t height)
{
    auto bitmap = CoreGraphics::CGImage::create(width, height, CoreGraphics::Opaque::Yes);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-3, 3);
    for (std::size_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->mutableData() + y * bitmap->bytesPerRow());
        for (std::size_t x = 0; x < width; ++x) {
            auto clamp = [](int v) { return std::uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
            int r = int(128 + 100 * std::sin(double(x) / 300.0)) + grain(random);
            int g = int(128 + 100 * std::cos(double(y) / 200.0)) + grain(random);
            int b = int((x / 64 + y / 48) % 2 ? 200 : 60) + grain(random);
            row[x] = 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
        }
    }
    bitmap->markDirty();
    return UIKit::UIImage::create(std::move(bitmap), 1);
}

void bareEncode(benchmark::State& state, const CoreGraphics::CGImage& pixels)
{
    tjhandle handle = tjInitCompress();
    auto settings = ImageIO::jpegSettingsForQuality(1.0);
    std::size_t bytes = 0;
    int subsampling = settings.fullChroma ? TJSAMP_444 : TJSAMP_420;
    for (auto _ : state) {
        // libjpeg-turbo's recommended form: a worst-case buffer, no reallocation.
        unsigned long size = tjBufSize(int(pixels.width()), int(pixels.height()), subsampling);
        unsigned char* output = tjAlloc(int(size));
        if (tjCompress2(handle, pixels.data(), int(pixels.width()), int(pixels.bytesPerRow()), int(pixels.height()), TJPF_BGRX, &output, &size,
                        subsampling, settings.libjpegQuality, TJFLAG_NOREALLOC) != 0)
            state.SkipWithError("tjCompress2 failed");
        bytes = size;
        tjFree(output);
    }
    tjDestroy(handle);
    state.counters["jpeg_bytes"] = double(bytes);
}

void tick(benchmark::State& state, const std::shared_ptr<VideoProvider>& provider)
{
    provider->start();
    auto before = provider->bufferDisplayLayer->acceptedFrameCount();
    for (auto _ : state)
        Foundation::RunLoop::main().advance(VideoProvider::frameInterval);
    if (provider->bufferDisplayLayer->acceptedFrameCount() - before != std::uint64_t(state.iterations()))
        state.SkipWithError("a tick produced no frame");
    auto sample = provider->bufferDisplayLayer->currentSampleBuffer();
    state.counters["jpeg_bytes"] = sample ? double(sample->totalSampleSize()) : 0;
}

void BM_LabelTick(benchmark::State& state)
{
    setUpMainLoop();
    auto provider = VideoProvider::create();
    provider->pipType = PiPType::watch;
    tick(state, provider);
}

void BM_LabelBareEncode(benchmark::State& state)
{
    setUpMainLoop();
    auto provider = VideoProvider::create();
    provider->dateFormatter->setDateFormat(VideoProvider::clockFormat);
    auto image = provider->currentImage(); // the same label pixels
    bareEncode(state, *image->cgImage());
}

const std::shared_ptr<UIKit::UIImage>& photo()
{
    static auto image = makePhoto(4032, 3024);
    return image;
}

void BM_PhotoTick(benchmark::State& state)
{
    setUpMainLoop();
    auto provider = VideoProvider::create();
    provider->pipType = PiPType::photo;
    provider->pipImage = photo();
    tick(state, provider);
}

void BM_PhotoBareEncode(benchmark::State& state)
{
    setUpMainLoop();
    bareEncode(state, *photo()->cgImage());
}

long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Memory over a long photo run: resident size after 10 and after 100 ticks,
// and the process's peak.
void BM_PhotoTicks100Memory(benchmark::State& state)
{
    setUpMainLoop();
    for (auto _ : state) {
        auto provider = VideoProvider::create();
        provider->pipType = PiPType::photo;
        provider->pipImage = photo();
        provider->start();
        Foundation::RunLoop::main().advance(VideoProvider::frameInterval * 10);
        long after10 = residentKiB();
        Foundation::RunLoop::main().advance(VideoProvider::frameInterval * 90);
        long after100 = residentKiB();
        state.counters["rss_after_10_MiB"] = double(after10) / 1024;
        state.counters["rss_after_100_MiB"] = double(after100) / 1024;
        state.counters["peak_rss_MiB"] = double(peakResidentKiB()) / 1024;
        state.counters["live_copies"] = double(liveBlockBufferCopies());
        state.counters["frames"] = double(provider->bufferDisplayLayer->acceptedFrameCount());
    }
}

} // namespace

BENCHMARK(BM_LabelTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelBareEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhotoTick)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PhotoBareEncode)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PhotoTicks100Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
