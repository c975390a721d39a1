// The ProRes rewrite measured against the encoder that made the frames: the checker's figures for
// three transparent 1080p clips drawn like the self-test's transparent samples (a pie with shadow,
// ten columns, an area without points), before and after the rewrite, and the cost of checking and
// rewriting a frame as a fraction of encoding it, both measured in the same run.
#include "export/prores_bitstream.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace kelvaron;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Draws animated clips with cairo, converts the frames with swscale and encodes them with two
// libavcodec encoders, then compares the packets with their rewritten form. The path of a frame is
// a Draw function, picture(), encodeAll(), then check() and conform() on the packet. reportClips()
// drives this, prints the table and leaves one chosen frame in three globals, which the registered
// benchmarks at the end read. It therefore has to run before the benchmarks do, and main() keeps
// that order. Failures to open an encoder or to encode end the process through abort().
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kScale = kWidth / 1600.0; // design canvas 1600 × 900
// Frame i is drawn at progress min(1, i / 39), so frame 39 is the first complete one and frames 40
// to 49 repeat it as a still hold.
constexpr int kBuildFrames = 40;
constexpr int kHoldFrames = 10;

// Draws one frame of the animation at progress t (0 … 1) in design units on a transparent canvas.
using Draw = std::function<void(cairo_t*, double t)>;

// Expects t in 0 … 1 and starts fast: t = 0.5 already gives 1 - 0.5³ = 0.875.
double easeOutCubic(double t) {
    return 1 - std::pow(1 - t, 3);
}

const double kColors[10][3] = {{0.95, 0.45, 0.40}, {0.20, 0.55, 0.60}, {0.98, 0.80, 0.35}, {0.55, 0.75, 0.85},
                               {0.85, 0.55, 0.70}, {0.40, 0.70, 0.45}, {0.95, 0.65, 0.30}, {0.60, 0.50, 0.85},
                               {0.30, 0.40, 0.55}, {0.90, 0.90, 0.90}};

// The position is in design units and y is the baseline of the text, not its top. The call leaves
// its own colour and font set on the context.
void text(cairo_t* cr, double x, double y, double size, const char* s, double alpha) {
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s);
}

// A soft shadow: the alpha of `shape` drawn into its own surface, blurred by three box passes,
// composited in black under the shape.
void withShadow(cairo_t* cr, const std::function<void(cairo_t*)>& shape) {
    // Only coverage matters for the shadow, so the shape is drawn into an 8-bit alpha surface and
    // its colours are dropped. `shape` runs twice, here and at the end on the real canvas, so it
    // must draw the same thing both times and set its own colours.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* m = cairo_create(mask);
    // The mask has its own context, so the scale of the canvas has to be repeated. The shift of 10
    // design units then moves the shadow down by 12 pixels.
    cairo_scale(m, kScale, kScale);
    cairo_translate(m, 0, 10);
    shape(m);
    cairo_destroy(m);
    // Cairo must finish pending drawing before the pixels are read directly, and must be told with
    // mark_dirty after they were changed.
    cairo_surface_flush(mask);
    unsigned char* d = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::vector<int> line(std::max(kWidth, kHeight));
    const int r = 6;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < kHeight; ++y) {
            // The row is copied first because the blur writes back in place; reading from `d`
            // would mix already blurred pixels into the window.
            for (int x = 0; x < kWidth; ++x) line[x] = d[y * stride + x];
            int sum = 0;
            // The window spans 2 · 6 + 1 = 13 pixels. Beyond the edge the border pixel is
            // repeated, so at x = 0 the sum holds line[0] seven times plus line[1] to line[6].
            for (int x = -r; x <= r; ++x) sum += line[std::clamp(x, 0, kWidth - 1)];
            for (int x = 0; x < kWidth; ++x) {
                d[y * stride + x] = std::uint8_t(sum / (2 * r + 1));
                // Slides the window by one pixel instead of summing it again: at x = 100 it covers
                // 94 … 106, then line[107] is added and line[94] dropped. The cost thus does not
                // depend on the radius.
                sum += line[std::min(x + r + 1, kWidth - 1)] - line[std::max(x - r, 0)];
            }
        }
        // The same pass down the columns; a box blur separates into the two directions. `line` is
        // sized for the longer side so that it serves both.
        for (int x = 0; x < kWidth; ++x) {
            for (int y = 0; y < kHeight; ++y) line[y] = d[y * stride + x];
            int sum = 0;
            for (int y = -r; y <= r; ++y) sum += line[std::clamp(y, 0, kHeight - 1)];
            for (int y = 0; y < kHeight; ++y) {
                d[y * stride + x] = std::uint8_t(sum / (2 * r + 1));
                sum += line[std::min(y + r + 1, kHeight - 1)] - line[std::max(y - r, 0)];
            }
        }
    }
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    // The mask is already in device pixels. Without the identity matrix the canvas scale of 1.2
    // would be applied to it a second time.
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
    shape(cr);
}

void drawPie(cairo_t* cr, double t) {
    const double values[5] = {35, 25, 20, 12, 8};
    // The sweep reaches the full circle at t = 1 / 1.3, about 0.77, and stays there. Angles are in
    // degrees from -90, which is twelve o'clock, and run clockwise because y points down.
    const double sweep = 360 * easeOutCubic(std::min(1.0, t * 1.3));
    auto slices = [&](cairo_t* c) {
        double start = -90;
        for (int i = 0; i < 5; ++i) {
            // The values add up to 100, so one unit is 3.6 degrees. At a sweep of 180 the limit is
            // 90: the first slice ends at 36, the second is cut from 126 to 90, and the third
            // would be empty, which ends the loop.
            const double end = std::min(start + values[i] * 3.6, -90 + sweep);
            if (end <= start) break;
            cairo_move_to(c, 560, 470);
            cairo_arc(c, 560, 470, 300, start * M_PI / 180, end * M_PI / 180);
            cairo_close_path(c);
            cairo_set_source_rgb(c, kColors[i][0], kColors[i][1], kColors[i][2]);
            cairo_fill(c);
            start = end;
        }
    };
    withShadow(cr, slices);
    // The legend stays invisible until t = 0.3 and is fully opaque from t = 0.8; the title is
    // already opaque at t = 1/3.
    const double fade = std::clamp(t * 2 - 0.6, 0.0, 1.0);
    text(cr, 100, 90, 56, "Marktanteile 2024", std::clamp(t * 3, 0.0, 1.0));
    for (int i = 0; i < 5; ++i) {
        cairo_set_source_rgba(cr, kColors[i][0], kColors[i][1], kColors[i][2], fade);
        cairo_rectangle(cr, 1000, 300 + i * 70, 36, 36);
        cairo_fill(cr);
        char row[64];
        std::snprintf(row, sizeof row, "Segment %d  %.0f %%", i + 1, values[i]);
        text(cr, 1060, 332 + i * 70, 38, row, fade);
    }
}

void drawColumns(cairo_t* cr, double t) {
    auto columns = [&](cairo_t* c) {
        for (int i = 0; i < 10; ++i) {
            // Column i starts 0.05 / 1.6, about 0.03, of the timeline after its left neighbour.
            // The last one is full grown at t = 1.45 / 1.6, about 0.91, so all stand complete
            // before the hold.
            const double grow = easeOutCubic(std::clamp(t * 1.6 - i * 0.05, 0.0, 1.0));
            // Heights are relative to the largest value, 70, which gets 600 units: the first
            // column ends at 60, the tenth at 600. Subtracting h from 780 makes them grow upwards
            // from a common base.
            const double h = (7.0 * (i + 1)) / 70 * 600 * grow;
            cairo_rectangle(c, 130 + i * 138, 780 - h, 110, h);
            cairo_set_source_rgb(c, kColors[1][0], kColors[1][1], kColors[1][2]);
            cairo_fill(c);
        }
    };
    columns(cr);
    for (int i = 0; i < 10; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%d", 2017 + i);
        text(cr, 140 + i * 138, 830, 30, label, std::clamp(t * 3, 0.0, 1.0));
    }
}

void drawArea(cairo_t* cr, double t) {
    const double ys[7] = {620, 540, 580, 420, 470, 330, 260};
    // The chart is drawn whole in every frame and uncovered from left to right by a clip whose
    // edge moves from x = 120, the first point, to 1480, about the last one.
    const double reveal = 120 + 1360 * easeOutCubic(t);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, reveal, 900);
    cairo_clip(cr);
    // Filling consumes the current path, so it is built twice: once closed down to the base line
    // for the area, once left open so that the stroke follows only the data line.
    auto path = [&](cairo_t* c) {
        cairo_move_to(c, 120, ys[0]);
        for (int i = 1; i < 7; ++i) cairo_line_to(c, 120 + i * 226.7, ys[i]);
    };
    path(cr);
    cairo_line_to(cr, 120 + 6 * 226.7, 780);
    cairo_line_to(cr, 120, 780);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, kColors[0][0], kColors[0][1], kColors[0][2], 0.35);
    cairo_fill(cr);
    path(cr);
    cairo_set_line_width(cr, 14);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, kColors[0][0], kColors[0][1], kColors[0][2]);
    cairo_stroke(cr);
    cairo_restore(cr);
}

struct FrameFree {
    // av_frame_free wants the address of the pointer and sets it to null; here that only touches
    // the local copy, which the unique_ptr does not look at again.
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Draws the frame, un-premultiplies it (straight alpha, as the self-test writes) and converts it to
// the encoder's 10-bit 4:4:4 with alpha, BT.709.
// With --png=FOLDER the last build frame of every clip is also written there as drawn.
std::string gPngFolder;

// `sws` is borrowed and must come from makeScaler(), whose sizes and formats match the surface and
// the frame built here. An empty `png` writes no file.
FramePtr picture(const Draw& draw, double t, SwsContext* sws, const std::string& png = {}) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, kScale, kScale);
    draw(cr, t);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // Has to come before the division by alpha, since cairo expects premultiplied pixels when it
    // writes the file.
    if (!png.empty()) cairo_surface_write_to_png(s, png.c_str());
    unsigned char* px = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = px + y * stride + 4 * x;
            // Alpha 0 would divide by zero and alpha 255 changes nothing, so both are skipped.
            // Otherwise the division is rounded: a channel of 100 at alpha 128 becomes (25500 +
            // 64) / 128 = 199. Premultiplied channels do not exceed alpha, so the result fits a
            // byte.
            if (p[3] != 0 && p[3] != 255)
                for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((p[c] * 255 + p[3] / 2) / p[3]);
        }
    FramePtr f(av_frame_alloc());
    // Format and size must be set before av_frame_get_buffer, which derives the plane layout from
    // them. The colour fields are only tags; the conversion itself follows the tables set in
    // makeScaler().
    f->format = AV_PIX_FMT_YUVA444P10LE;
    f->width = kWidth;
    f->height = kHeight;
    f->color_primaries = AVCOL_PRI_BT709;
    f->color_trc = AVCOL_TRC_BT709;
    f->colorspace = AVCOL_SPC_BT709;
    av_frame_get_buffer(f.get(), 0);
    const std::uint8_t* src[1] = {px};
    const int srcStride[1] = {stride};
    sws_scale(sws, src, srcStride, 0, kHeight, f->data, f->linesize);
    // `px` points into the surface, so it may go only after the scaler has read the pixels.
    cairo_surface_destroy(s);
    return f;
}

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

// The settings must be in place before avcodec_open2. With a time base of 1/25 a pts simply counts
// frames.
CodecPtr openEncoder(const std::string& name, int threads) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    CodecPtr ctx(avcodec_alloc_context3(codec));
    ctx->width = kWidth;
    ctx->height = kHeight;
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUVA444P10LE;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->thread_count = threads;
    // The two encoders take the 4444 profile by different routes: prores_ks through its private
    // option, the other through the general context field.
    if (name == "prores_ks")
        av_opt_set(ctx->priv_data, "profile", "4444", 0);
    else
        ctx->profile = FF_PROFILE_PRORES_4444;
    if (avcodec_open2(ctx.get(), codec, nullptr) != 0) std::abort();
    return ctx;
}

// Sends the pictures in order and collects every packet, draining the encoder at the end (with
// frame threads it hands packets back a few frames late).
std::vector<Bytes> encodeAll(AVCodecContext* ctx, const std::vector<AVFrame*>& pictures) {
    // The pictures stay owned by the caller. Packets come back in picture order, which
    // reportClips() relies on when it pairs them by index.
    std::vector<Bytes> out;
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            // The bytes are copied because the packet's buffer is released on the next line. The
            // loop ends at any non-zero result, be it "needs more input" or "end of stream".
            out.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (AVFrame* f : pictures) {
        if (avcodec_send_frame(ctx, f) != 0) std::abort();
        drain();
    }
    // A null frame switches the encoder to draining. It accepts no further pictures afterwards, so
    // a context serves one call of encodeAll().
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&pkt);
    return out;
}

SwsContext* makeScaler() {
    // Source and target have the same size, so only the pixel format changes. The caller frees the
    // context.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight,
                                     AV_PIX_FMT_YUVA444P10LE, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB goes in and limited-range BT.709 comes out; swscale would otherwise use its
    // BT.601 default and contradict the tags on the frame. The values 0 and 1 << 16 (1.0 in fixed
    // point) leave brightness, contrast and saturation neutral.
    sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return sws;
}

struct Figures {
    int frames = 0;
    int conforming = 0;
    int versionZero = 0;
    // -1 means no frame was added yet.
    int alphaByte = -1; // the same in every frame, else -2
    int slices = 0;
    int unterminated = 0;
    int framesWithUnterminated = 0;
    int withoutPadding = 0;
    void add(const ProResBitstream::FrameReport& r) {
        ++frames;
        conforming += r.conforms();
        versionZero += r.version == 0;
        // The first frame sets the value, a differing one turns it into -2, and no real byte value
        // matches that again, so it sticks.
        alphaByte = alphaByte == -1 || alphaByte == r.alphaByte ? r.alphaByte : -2;
        slices = r.slices;
        unterminated += r.unterminatedSlices;
        framesWithUnterminated += r.unterminatedSlices > 0;
        withoutPadding += r.slicesWithoutPadding;
    }
};

void printFigures(const char* clip, const char* encoder, const char* when, const Figures& f, long bytes) {
    // The widths match the header line printed in reportClips(); change both together. The mask
    // keeps the alpha byte at two digits, so a mixed -2 prints as 0xFE.
    std::printf("%-28s %-9s %-6s %6d %9d %8d     0x%02X %10d %8d %10d %12ld\n", clip, encoder, when, f.frames,
                f.conforming, f.versionZero, f.alphaByte & 0xFF, f.unterminated, f.framesWithUnterminated,
                f.withoutPadding, bytes);
}

// The frames the benchmarks below work on: the pie clip at the end of its build, from prores_ks and
// from prores_aw (whose alpha the rewrite widens and codes anew).
Bytes gBenchFrame;
Bytes gBenchFrameAw;
FramePtr gBenchPicture;

void reportClips() {
    const struct {
        const char* name;
        Draw draw;
    } clips[] = {{"v_prores4444_alpha (Torte)", drawPie},
                 {"v_saeulen_prores4444_alpha", drawColumns},
                 {"v_flaeche_prores4444_alpha", drawArea}};
    SwsContext* sws = makeScaler();
    std::printf("Stand-ins for the self-test's transparent clips: 1920 × 1080, 25 fps, %d frames each\n",
                kBuildFrames + kHoldFrames);
    std::printf("%-28s %-9s %-6s %6s %9s %8s %8s %10s %8s %10s %12s\n", "clip", "encoder", "", "frames",
                "conform", "version0", "alpha", "untermin.", "frames", "no-pad", "bytes");
    double encodeSeconds = 0, rewriteSeconds = 0;
    int rewritten = 0;
    for (const auto& clip : clips) {
        // Comparing addresses works because the loop variable is a reference into the array; the
        // PNG name takes the clip's index from the same address.
        const bool isPie = &clip == &clips[0];
        // All pictures of a clip are drawn before encoding, which keeps drawing out of the encode
        // time. Each takes about 16.6 MB (four planes of 16-bit samples), so 50 of them hold some
        // 830 MB until the clip is done.
        std::vector<FramePtr> pictures;
        for (int i = 0; i < kBuildFrames + kHoldFrames; ++i)
            pictures.push_back(picture(clip.draw, std::min(1.0, i / double(kBuildFrames - 1)), sws,
                                       gPngFolder.empty() || i != kBuildFrames - 1
                                           ? std::string()
                                           : gPngFolder + "/" + std::to_string(&clip - clips) + ".png"));
        for (const char* encoder : {"prores_ks", "prores_aw"}) {
            // A new context for every run, since a drained one cannot be used again.
            CodecPtr ctx = openEncoder(encoder, 6);
            std::vector<AVFrame*> frames;
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                pictures[i]->pts = std::int64_t(i);
                frames.push_back(pictures[i].get());
            }
            const auto t0 = Clock::now();
            const std::vector<Bytes> packets = encodeAll(ctx.get(), frames);
            encodeSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            // The code below pairs packet i with picture i, and the per-frame encode time divides
            // by the number of packets, so the counts must agree.
            if (packets.size() != pictures.size()) std::abort();
            Figures before, after;
            long bytesBefore = 0, bytesAfter = 0;
            for (std::size_t i = 0; i < packets.size(); ++i) {
                const auto t1 = Clock::now();
                const Bytes conformed = ProResBitstream::conform(packets[i]);
                // Only conform() is timed here. The checks on the following lines are left out and
                // have their own benchmark.
                rewriteSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
                ++rewritten;
                before.add(ProResBitstream::check(packets[i]));
                after.add(ProResBitstream::check(conformed));
                bytesBefore += long(packets[i].size());
                bytesAfter += long(conformed.size());
                if (isPie && i == kBuildFrames - 1 && std::string(encoder) == "prores_ks") {
                    gBenchFrame = packets[i];
                    // The clone is a new reference to the same pixel buffers, so it outlives
                    // `pictures`, which is freed at the end of this clip.
                    gBenchPicture.reset(av_frame_clone(pictures[i].get()));
                }
                if (isPie && i == kBuildFrames - 1 && std::string(encoder) == "prores_aw")
                    gBenchFrameAw = packets[i];
            }
            printFigures(clip.name, encoder, "before", before, bytesBefore);
            printFigures(clip.name, encoder, "after", after, bytesAfter);
        }
    }
    sws_freeContext(sws);
    // Both times are sums over 3 clips, 2 encoders and 50 frames, so 300 frames each, and their
    // quotient is also the share per frame. Slices are 128 pixels wide and 16 high, rounded up: 15
    // · 68 = 1020.
    std::printf("slices per frame: %d; rewrite per frame %.3f ms = %.2f %% of the encode time per frame "
                "(%.1f ms, 6 encoder threads)\n\n",
                (kWidth + 127) / 128 * ((kHeight + 15) / 16), 1000 * rewriteSeconds / rewritten,
                100 * rewriteSeconds / encodeSeconds, 1000 * encodeSeconds / rewritten);
}

// Reference: encoding the frame with one thread.
void BM_EncodeProResKs(benchmark::State& state) {
    // One thread is needed for more than a fair reference: with frame threads the first receive
    // could find no packet yet, and the loop below would abort.
    CodecPtr ctx = openEncoder("prores_ks", 1);
    AVPacket* pkt = av_packet_alloc();
    for (auto _ : state) {
        if (avcodec_send_frame(ctx.get(), gBenchPicture.get()) != 0 ||
            avcodec_receive_packet(ctx.get(), pkt) != 0)
            std::abort();
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
}
BENCHMARK(BM_EncodeProResKs)->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProResBitstream::check(gBenchFrame));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

void BM_ConformAlpha(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProResBitstream::conform(gBenchFrame));
}
BENCHMARK(BM_ConformAlpha)->Unit(benchmark::kMillisecond);

void BM_ConformWidening(benchmark::State& state) {
    // Same call as above, but on the prores_aw frame.
    for (auto _ : state) benchmark::DoNotOptimize(ProResBitstream::conform(gBenchFrameAw));
}
BENCHMARK(BM_ConformWidening)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--png=")) {
            // The option is taken out of argv before Google Benchmark parses it: later arguments
            // move down one place, and i steps back so that the one now at this position is
            // examined too.
            gPngFolder = arg.substr(6);
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc, --i;
        }
    }
    // Runs whatever benchmark filter is given, since it fills the frames that the benchmarks use
    // and reads gPngFolder set above.
    reportClips();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
