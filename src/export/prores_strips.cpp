// The strip encoders of ProRes frames, their threads and the joining of the strips.
#include "export/prores_strips.h"

#include "export/prores_bitstream.h"

#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace kelvaron {

namespace {

// Two strips per thread: a thread that finishes early takes another strip of the same frame or the
// next one, so a strip of dense slices holds up nobody; one per thread is slower, four no faster
// (figures in the README's export benchmark).
int stripCount(int rows, int threads) {
    return std::clamp(2 * threads, 1, rows);
}

} // namespace

ProResStripEncoder::ProResStripEncoder(const AVCodec* codec, const AVCodecContext& like, int threads) {
    threads = std::max(1, threads);
    const int rows = (like.height + 15) / 16;
    const int count = stripCount(rows, threads);
    strips_.resize(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        Strip& strip = strips_[static_cast<std::size_t>(s)];
        const int firstRow = rows * s / count, endRow = rows * (s + 1) / count;
        strip.top = 16 * firstRow;
        strip.height = std::min(like.height, 16 * endRow) - strip.top;
        strip.codec.reset(avcodec_alloc_context3(codec));
        strip.part.reset(av_frame_alloc());
        strip.packet.reset(av_packet_alloc());
        if (!strip.codec || !strip.part || !strip.packet) throw std::bad_alloc();
        AVCodecContext* c = strip.codec.get();
        c->width = like.width;
        c->height = strip.height;
        c->pix_fmt = like.pix_fmt;
        c->profile = like.profile;
        c->sample_aspect_ratio = like.sample_aspect_ratio;
        c->time_base = like.time_base;
        c->framerate = like.framerate;
        c->color_primaries = like.color_primaries;
        c->color_trc = like.color_trc;
        c->colorspace = like.colorspace;
        c->color_range = like.color_range;
        c->field_order = like.field_order;
        c->thread_count = 1;
        const int ret = avcodec_open2(c, codec, nullptr);
        if (ret < 0) throw std::runtime_error("ProRes-Streifen kann nicht kodiert werden");
    }
    threads_.reserve(static_cast<std::size_t>(threads));
    try {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
    } catch (...) {
        stopAndJoin();
        throw;
    }
}

// The threads go first: none may still be encoding on a strip's encoder when it is freed.
ProResStripEncoder::~ProResStripEncoder() {
    stopAndJoin();
}

void ProResStripEncoder::stopAndJoin() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // A thread finishes the strip it is encoding before it sees the stop.
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void ProResStripEncoder::submit(const AVFrame* frame, std::int64_t index) {
    auto entry = std::make_unique<Frame>();
    entry->index = index;
    entry->strips.resize(strips_.size());
    entry->left = static_cast<int>(strips_.size());
    std::deque<Job> jobs;
    for (int s = 0; s < static_cast<int>(strips_.size()); ++s) jobs.push_back({entry.get(), s});
    entry->picture.reset(av_frame_clone(frame));
    if (!entry->picture) throw std::bad_alloc();
    {
        std::lock_guard lock(mutex_);
        try {
            frames_.push_back(std::move(entry));
            jobs_.insert(jobs_.end(), jobs.begin(), jobs.end());
        } catch (...) {
            // Nothing of the frame may stay queued: its strips would never all be encoded.
            if (!entry) {
                std::erase_if(jobs_, [&](const Job& j) { return j.frame == jobs.front().frame; });
                frames_.pop_back();
            }
            throw;
        }
    }
    wake_.notify_all();
}

ProResStripEncoder::Encoded ProResStripEncoder::takeOldest() {
    std::unique_ptr<Frame> frame;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return frames_.front()->left == 0; });
        frame = std::move(frames_.front());
        frames_.pop_front();
    }
    frame->picture.reset();
    Encoded encoded;
    encoded.index = frame->index;
    encoded.failure = frame->failure;
    if (encoded.failure) return encoded;
    try {
        std::vector<std::span<const std::uint8_t>> parts(frame->strips.begin(), frame->strips.end());
        encoded.bytes = ProResBitstream::join(parts);
    } catch (const ProResBitstream::FrameError&) {
        encoded.failure = 0;
    }
    return encoded;
}

void ProResStripEncoder::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The first job whose strip encoder is free: strips of one frame in parallel, and the
            // next frame's strips where this frame's are taken.
            auto runnable = jobs_.end();
            wake_.wait(lock, [&] {
                if (stop_) return true;
                runnable = std::find_if(jobs_.begin(), jobs_.end(), [this](const Job& j) {
                    return !strips_[static_cast<std::size_t>(j.strip)].busy;
                });
                return runnable != jobs_.end();
            });
            if (stop_) return;
            job = *runnable;
            jobs_.erase(runnable);
            strips_[static_cast<std::size_t>(job.strip)].busy = true;
        }
        Strip& strip = strips_[static_cast<std::size_t>(job.strip)];
        std::vector<std::uint8_t> bytes;
        std::optional<int> failure;
        try {
            failure = encodeStrip(strip, *job.frame, bytes);
        } catch (const std::bad_alloc&) {
            failure = AVERROR(ENOMEM);
        }
        bool frameDone = false;
        {
            std::lock_guard lock(mutex_);
            strip.busy = false;
            Frame& frame = *job.frame;
            frame.strips[static_cast<std::size_t>(job.strip)] = std::move(bytes);
            if (failure && !frame.failure) frame.failure = failure;
            frameDone = --frame.left == 0;
        }
        // The strip's encoder is free again for the next frame's strip.
        wake_.notify_all();
        if (frameDone) done_.notify_all();
    }
}

std::optional<int> ProResStripEncoder::encodeStrip(Strip& strip, const Frame& frame,
                                                   std::vector<std::uint8_t>& out) {
    // The strip as a picture of its own: the same pixels, the rows moved to the strip's top. ProRes
    // takes 4:2:2 and 4:4:4 only, whose planes all have the picture's rows.
    AVFrame* part = strip.part.get();
    int ret = av_frame_ref(part, frame.picture.get());
    if (ret >= 0) {
        for (int p = 0; p < AV_NUM_DATA_POINTERS && part->data[p]; ++p)
            part->data[p] += static_cast<std::ptrdiff_t>(strip.top) * part->linesize[p];
        part->height = strip.height;
        ret = avcodec_send_frame(strip.codec.get(), part);
    }
    av_frame_unref(part);
    if (ret < 0) return ret;
    AVPacket* packet = strip.packet.get();
    ret = avcodec_receive_packet(strip.codec.get(), packet);
    if (ret < 0) return ret;
    std::optional<int> failure;
    try {
        out = ProResBitstream::conform(std::span<const std::uint8_t>(packet->data, packet->size));
    } catch (const ProResBitstream::FrameError&) {
        failure = 0;
    } catch (...) {
        av_packet_unref(packet);
        throw;
    }
    av_packet_unref(packet);
    return failure;
}

} // namespace kelvaron
