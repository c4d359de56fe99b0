#include "AVFoundation/VideoPipeline.h"

#include "Foundation/Console.h"
#include "Foundation/DispatchQueue.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace AVFoundation {

namespace {

std::atomic<int> livePipelines { 0 };

// Set when GStreamer lets a pipeline go. The last reference is not always
// ours: a state change that GStreamer continues on its own thread pool (after
// the first preroll, or after a seek while playing) holds one until it has
// seen that the pipeline was stopped, so the pipeline may be finalized there,
// a moment after our unref.
struct Finalization {
    std::mutex mutex;
    std::condition_variable finalized;
    bool done { false };

    // Weak-reference data: a heap-held share of the signal, dropped by the notification.
    static void notify(gpointer data, GObject*)
    {
        auto* share = static_cast<std::shared_ptr<Finalization>*>(data);
        --livePipelines;
        {
            std::lock_guard lock((*share)->mutex);
            (*share)->done = true;
        }
        (*share)->finalized.notify_all();
        delete share;
    }
};

// Once per process, on whichever thread asks first (prepareInBackground's or
// the main thread); a thread that asks while another runs it waits for it.
bool initializeGStreamer()
{
    static const bool initialized = [] {
        GError* error = nullptr;
        bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        return ok;
    }();
    return initialized;
}

Foundation::Seconds toSeconds(GstClockTime time)
{
    return Foundation::Seconds(GST_CLOCK_TIME_IS_VALID(time) ? double(time) / GST_SECOND : 0.0);
}

} // namespace

struct VideoPipeline::Shared {
    // Set once at creation; read by GStreamer's threads.
    std::weak_ptr<Shared> weakSelf;
    GstElement* pipeline { nullptr };
    GstElement* convert { nullptr };
    std::shared_ptr<Finalization> finalization;

    // Main thread only.
    Events events;
    bool ready { false };
    std::optional<Foundation::Seconds> pendingSeek;

    // The newest frame, handed from a streaming thread to the main thread.
    std::mutex frameMutex;
    CoreGraphics::CGImageRef pendingFrame;
    Foundation::Seconds pendingTime {};
    bool frameDeliveryQueued { false };

    // Any thread: runs `work` on the main thread while the pipeline lives.
    void onMain(std::function<void(Shared&)> work) const
    {
        Foundation::DispatchQueue::main().async([weak = weakSelf, work = std::move(work)] {
            if (auto shared = weak.lock())
                work(*shared);
        });
    }

    void deliverFrame()
    {
        CoreGraphics::CGImageRef frame;
        Foundation::Seconds time {};
        {
            std::lock_guard lock(frameMutex);
            frame = std::move(pendingFrame);
            time = pendingTime;
            frameDeliveryQueued = false;
        }
        if (frame && events.frame)
            events.frame(std::move(frame), time);
    }

    static void padAdded(GstElement*, GstPad* pad, gpointer data);
    static GstFlowReturn newSample(GstAppSink*, gpointer data);
    static GstBusSyncReply busMessage(GstBus*, GstMessage*, gpointer data);
};

void VideoPipeline::Shared::padAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* shared = static_cast<Shared*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const char* kind = caps && gst_caps_get_size(caps) ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    bool video = g_str_has_prefix(kind, "video/");
    bool audio = g_str_has_prefix(kind, "audio/");
    if (caps)
        gst_caps_unref(caps);

    if (video) {
        GstPad* sinkPad = gst_element_get_static_pad(shared->convert, "sink");
        if (!gst_pad_is_linked(sinkPad))
            gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    } else if (audio) {
        // Sound goes nowhere; a sink keeps the demuxer from stopping on an unlinked stream.
        GstElement* silence = gst_element_factory_make("fakesink", nullptr);
        if (!silence)
            return;
        g_object_set(silence, "sync", TRUE, nullptr);
        gst_bin_add(GST_BIN(shared->pipeline), silence);
        gst_element_sync_state_with_parent(silence);
        GstPad* sinkPad = gst_element_get_static_pad(silence, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    }
}

GstFlowReturn VideoPipeline::Shared::newSample(GstAppSink* sink, gpointer data)
{
    auto* shared = static_cast<Shared*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstVideoFrame mapped;
    CoreGraphics::CGImageRef frame;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
        std::size_t width = GST_VIDEO_FRAME_WIDTH(&mapped), height = GST_VIDEO_FRAME_HEIGHT(&mapped);
        if (auto image = CoreGraphics::CGImage::create(width, height, CoreGraphics::Opaque::Yes)) {
            auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
            std::size_t sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
            for (std::size_t row = 0; row < height; ++row)
                std::memcpy(image->mutableData() + row * image->bytesPerRow(), source + row * sourceStride, width * 4);
            image->markDirty();
            frame = std::move(image);
        }
        gst_video_frame_unmap(&mapped);
    }
    auto time = toSeconds(GST_BUFFER_PTS(buffer));
    gst_sample_unref(sample);
    if (!frame)
        return GST_FLOW_OK;

    bool queue = false;
    {
        std::lock_guard lock(shared->frameMutex);
        shared->pendingFrame = std::move(frame);
        shared->pendingTime = time;
        queue = !std::exchange(shared->frameDeliveryQueued, true);
    }
    if (queue)
        shared->onMain([](Shared& self) { self.deliverFrame(); });
    return GST_FLOW_OK;
}

GstBusSyncReply VideoPipeline::Shared::busMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto* shared = static_cast<Shared*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        shared->onMain([](Shared& self) {
            // The last frame first, then the end.
            self.deliverFrame();
            if (self.events.endOfStream)
                self.events.endOfStream();
        });
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string text = error && error->message ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        shared->onMain([text](Shared& self) {
            if (self.events.error)
                self.events.error(text);
        });
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(shared->pipeline)) {
            shared->onMain([](Shared& self) {
                bool first = !std::exchange(self.ready, true);
                if (auto seek = std::exchange(self.pendingSeek, std::nullopt)) {
                    gst_element_seek_simple(self.pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                        gint64(seek->count() * GST_SECOND));
                }
                if (first && self.events.ready)
                    self.events.ready();
            });
        }
        break;
    default:
        break;
    }
    // A sync handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void VideoPipeline::prepareInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // Not niced: the main thread may soon wait for it.
        Foundation::DispatchQueue::global(Foundation::DispatchQoSClass::userInitiated).async([] { initializeGStreamer(); });
    });
}

std::unique_ptr<VideoPipeline> VideoPipeline::create(const std::filesystem::path& file, Events events)
{
    auto shared = std::make_shared<Shared>();
    shared->weakSelf = shared;
    shared->events = std::move(events);
    auto pipeline = std::unique_ptr<VideoPipeline>(new VideoPipeline(shared));

    GstElement* source = nullptr;
    GstElement* decode = nullptr;
    GstElement* sink = nullptr;
    if (initializeGStreamer()) {
        shared->pipeline = gst_pipeline_new("video-player");
        if (shared->pipeline) {
            // Counted until GStreamer finalizes it, so a reference left behind shows.
            ++livePipelines;
            shared->finalization = std::make_shared<Finalization>();
            g_object_weak_ref(G_OBJECT(shared->pipeline), &Finalization::notify, new std::shared_ptr<Finalization>(shared->finalization));
        }
        source = gst_element_factory_make("filesrc", nullptr);
        decode = gst_element_factory_make("decodebin", nullptr);
        shared->convert = gst_element_factory_make("videoconvert", nullptr);
        sink = gst_element_factory_make("appsink", nullptr);
    }
    if (!shared->pipeline || !source || !decode || !shared->convert || !sink) {
        for (GstElement* element : { source, decode, shared->convert, sink }) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        shared->convert = nullptr;
        shared->onMain([](Shared& self) {
            if (self.events.error)
                self.events.error("GStreamer or one of its plug-ins (filesrc, decodebin, videoconvert, appsink) is missing");
        });
        return pipeline;
    }

    g_object_set(source, "location", file.c_str(), nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = &Shared::newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, shared.get(), nullptr);

    gst_bin_add_many(GST_BIN(shared->pipeline), source, decode, shared->convert, sink, nullptr);
    gst_element_link(source, decode);
    gst_element_link(shared->convert, sink);
    g_signal_connect(decode, "pad-added", G_CALLBACK(&Shared::padAdded), shared.get());

    GstBus* bus = gst_element_get_bus(shared->pipeline);
    gst_bus_set_sync_handler(bus, &Shared::busMessage, shared.get(), nullptr);
    gst_object_unref(bus);
    gst_element_set_state(shared->pipeline, GST_STATE_PAUSED);
    return pipeline;
}

VideoPipeline::VideoPipeline(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

VideoPipeline::~VideoPipeline()
{
    if (GstElement* pipeline = m_shared->pipeline) {
        // Stopping waits for the streaming threads; nothing calls into Shared afterwards.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
        m_shared->pipeline = nullptr;
        // A state change continued on GStreamer's pool may hold the last
        // reference; it only sees the cancelled change and lets go. Waiting
        // for that means no GStreamer thread touches the pipeline once it is
        // destroyed (nor, later, while the process exits).
        auto& finalization = *m_shared->finalization;
        std::unique_lock lock(finalization.mutex);
        if (!finalization.finalized.wait_for(lock, std::chrono::seconds(5), [&] { return finalization.done; }))
            Foundation::systemLog("VideoPipeline: a GStreamer pipeline was still referenced 5 s after it was stopped");
    }
}

void VideoPipeline::play()
{
    if (m_shared->pipeline)
        gst_element_set_state(m_shared->pipeline, GST_STATE_PLAYING);
}

void VideoPipeline::pause()
{
    if (m_shared->pipeline)
        gst_element_set_state(m_shared->pipeline, GST_STATE_PAUSED);
}

void VideoPipeline::seek(Foundation::Seconds time)
{
    if (!m_shared->pipeline)
        return;
    if (time.count() < 0)
        time = Foundation::Seconds(0);
    if (!m_shared->ready) {
        m_shared->pendingSeek = time;
        return;
    }
    // Seeking also clears an end of stream, so a looping player plays on.
    if (!gst_element_seek_simple(m_shared->pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            gint64(time.count() * GST_SECOND)))
        m_shared->pendingSeek = time;
}

Foundation::Seconds VideoPipeline::position() const
{
    gint64 position = 0;
    if (m_shared->pipeline && gst_element_query_position(m_shared->pipeline, GST_FORMAT_TIME, &position) && position >= 0)
        return toSeconds(GstClockTime(position));
    return Foundation::Seconds(0);
}

Foundation::Seconds VideoPipeline::duration() const
{
    gint64 duration = -1;
    if (m_shared->pipeline && gst_element_query_duration(m_shared->pipeline, GST_FORMAT_TIME, &duration) && duration >= 0)
        return toSeconds(GstClockTime(duration));
    return Foundation::Seconds(-1);
}

int VideoPipeline::liveCount()
{
    return livePipelines;
}

} // namespace AVFoundation
