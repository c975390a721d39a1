// The exporter end to end: files in every codec and format read back with ffprobe and ffmpeg, the
// batch and callback order, and every failure with its message and what it leaves on disk.
#include "export/encoder_policy.h"
#include "export/export_error.h"
#include "export/prores_bitstream.h"
#include "export/video_exporter.h"
#include "export_test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace kelvaron;
using namespace kelvaron::testing;
namespace fs = std::filesystem;

namespace {

// Hands out a maker rather than a renderer: each call builds a fresh one, so workers that draw at
// the same time share no renderer.
VideoExporter::RendererMaker pattern() {
    return [] { return std::make_unique<PatternRenderer>(); };
}
VideoExporter::RendererMaker alpha() {
    return [] { return std::make_unique<AlphaRenderer>(); };
}

// Everything the callbacks saw during one export.
struct Calls {
    // One entry per finished frame, as the fraction done. A Calls object used for several exports
    // keeps adding to the same list.
    std::vector<double> progress;
    // Stays 0 unless exportWith gets a cancelAt above 0, since the && in its cancel callback skips
    // the increment. A test that wants the asks counted without cancelling passes a number too
    // high to be reached.
    int cancelAsks = 0;
    // Filled without a lock, as progress is: both rely on the callbacks coming on one thread,
    // which BatchesCallbacksAndFrameTimes checks.
    std::set<std::thread::id> callbackThreads;
};

// Runs an export that records its callbacks; `cancelAt` answers yes from that ask on (counted from 1).
void exportWith(const VideoExporter::RendererMaker& maker, const VideoExporter::Animation& animation,
                const ExportSettings& settings, CanvasFormat format, const fs::path& to, Calls& calls,
                int cancelAt = 0, VideoExporter::Options options = {}) {
    VideoExporter::exportVideo(
        maker, animation, settings, format, to,
        [&](double f) {
            calls.progress.push_back(f);
            calls.callbackThreads.insert(std::this_thread::get_id());
        },
        [&] {
            calls.callbackThreads.insert(std::this_thread::get_id());
            // With cancelAt 3 the first two asks answer no and the third yes, so cancelAsks ends
            // at 3 if the exporter stops asking after a yes.
            return cancelAt > 0 && ++calls.cancelAsks >= cancelAt;
        },
        options);
}

// An animation of `seconds` in total, opaque unless said otherwise.
VideoExporter::Animation lasting(double seconds, bool transparent = false) {
    // Summed as build (0.6) plus hold (0.4) of a document would be.
    return {seconds * 0.6 + seconds * 0.4, transparent};
}

// ffprobe writes durations as JSON strings such as "5.005000", so the text is taken out first and
// then parsed. Asking the JSON value for a number directly would throw.
double number(const nlohmann::json& j) {
    return std::stod(j.get<std::string>());
}
// For the frame counts, which ffprobe also writes as strings. duration_ts comes as a real JSON
// number and is read without this helper.
long long integer(const nlohmann::json& j) {
    return std::stoll(j.get<std::string>());
}

// Returns a copy of the error, so callers can check kind and text after the export has unwound. An
// exception of another type passes through and fails the test in GoogleTest.
ExportError expectExportError(const std::function<void()>& action) {
    try {
        action();
    } catch (const ExportError& e) {
        return e;
    }
    // Records a failure without leaving the caller, which then goes on with the dummy error
    // returned below. The test has failed by then, whatever the later checks say about the dummy.
    ADD_FAILURE() << "no ExportError thrown";
    return ExportError::setup("none");
}

} // namespace

TEST(VideoExporter, WorkerCountRule) {
    // The H.264 and HEVC values fit half the processors, rounded down and held between 1 and 4: 5
    // gives 2, 15 would give 7 and is held at 4. Zero processors still give one worker.
    const std::map<int, int> cases{{0, 1}, {1, 1}, {2, 1}, {3, 1},  {4, 2}, {5, 2},
                                   {6, 3}, {7, 3}, {8, 4}, {15, 4}, {64, 4}};
    const FrameSize hd{1920, 1080}, uhd{3840, 2160}, uhdPortrait{2160, 3840};
    for (auto [processors, workers] : cases)
        for (ExportCodec codec : {ExportCodec::h264, ExportCodec::hevc}) {
            EXPECT_EQ(VideoExporter::workerCount(processors, codec, hd), workers) << processors;
            // A 2160p frame caps the count at 2, so 64 processors give 2 here and 4 in HD. The
            // portrait size is checked as well, because there the larger side is the height.
            EXPECT_EQ(VideoExporter::workerCount(processors, codec, uhd), std::min(workers, 2)) << processors;
            EXPECT_EQ(VideoExporter::workerCount(processors, codec, uhdPortrait), std::min(workers, 2));
        }
    // The ProRes values fit a quarter of the processors, rounded to the nearest and held between 1
    // and 4: 6 gives 2, 13 gives 3, 15 gives 4. The frame size makes no difference, so 2160p has
    // no lower cap.
    const std::map<int, int> prores{{0, 1}, {1, 1},  {2, 1},  {4, 1}, {6, 2},
                                    {8, 2}, {13, 3}, {15, 4}, {64, 4}};
    for (auto [processors, workers] : prores)
        for (ExportCodec codec : {ExportCodec::prores422HQ, ExportCodec::prores4444})
            for (FrameSize size : {hd, uhd})
                EXPECT_EQ(VideoExporter::workerCount(processors, codec, size), workers) << processors;
    EXPECT_GE(activeProcessorCount(), 1);
}

// One short clip per codec and format, with whole and fractional rates, read back as an editor would.
TEST(VideoExporter, WritesEveryCodecAsEditorsReadIt) {
    struct Case {
        ExportCodec codec;
        CanvasFormat format;
        ExportResolution resolution;
        FrameRate rate;
        double seconds;
        bool transparent;
        // Whole frames expected for the length: 5 s at 30000/1001 is 149.85 and becomes 150, 0.1 s
        // at 60000/1001 is 5.994 and becomes 6.
        std::int64_t frames;
        // A four-character code, so the two spaces after "qt" belong to the value.
        const char* brand;
        const char* codecName;
        const char* profile;
        const char* tag;
        const char* pixelFormat; // as the decoder reports it
    };
    const Case cases[] = {
        {ExportCodec::prores422HQ, CanvasFormat::landscape, ExportResolution::hd720, FrameRate::fps2997, 5.0,
         false, 150, "qt  ", "prores", "HQ", "apch", "yuv422p10le"},
        {ExportCodec::prores422HQ, CanvasFormat::portrait, ExportResolution::hd1080, FrameRate::fps25, 0.2,
         false, 5, "qt  ", "prores", "HQ", "apch", "yuv422p10le"},
        {ExportCodec::prores4444, CanvasFormat::landscape, ExportResolution::hd720, FrameRate::fps24, 0.25,
         false, 6, "qt  ", "prores", "4444", "ap4h", "yuv444p12le"},
        {ExportCodec::prores4444, CanvasFormat::portrait, ExportResolution::hd720, FrameRate::fps5994, 0.1,
         true, 6, "qt  ", "prores", "4444", "ap4h", "yuva444p12le"},
        {ExportCodec::h264, CanvasFormat::landscape, ExportResolution::hd720, FrameRate::fps2997, 1.0, false,
         30, "isom", "h264", "High", "avc1", "yuv420p"},
        {ExportCodec::h264, CanvasFormat::portrait, ExportResolution::hd1080, FrameRate::fps50, 0.3, false,
         15, "isom", "h264", "High", "avc1", "yuv420p"},
        {ExportCodec::hevc, CanvasFormat::landscape, ExportResolution::hd720, FrameRate::fps23976, 1.0, false,
         24, "isom", "hevc", "Main", "hvc1", "yuv420p"},
        {ExportCodec::hevc, CanvasFormat::portrait, ExportResolution::hd720, FrameRate::fps60, 0.2, false, 12,
         "isom", "hevc", "Main", "hvc1", "yuv420p"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The two decodesCleanly calls after the loop spell out names built here. A change to this
        // pattern or to the matching cases has to be carried over to them.
        const std::string name = std::string(rawValue(c.codec)) + "-" +
                                 (c.format == CanvasFormat::portrait ? "portrait" : "landscape") + "-" +
                                 std::string(rawValue(c.rate)) + (isProRes(c.codec) ? ".mov" : ".mp4");
        SCOPED_TRACE(name);
        const ExportSettings settings{c.codec, c.resolution, c.rate, AlphaMode::straight};
        const fs::path file = dir / name;
        Calls calls;
        exportWith(c.transparent ? alpha() : pattern(), lasting(c.seconds, c.transparent), settings, c.format,
                   file, calls);
        // Fatal on a mismatch, because back() on an empty list would be undefined.
        ASSERT_EQ(calls.progress.size(), static_cast<size_t>(c.frames));
        // Compared exactly: the last frame reports n/n, which is 1.0 without rounding.
        EXPECT_EQ(calls.progress.back(), 1.0);

        const nlohmann::json info = probe(file);
        ASSERT_TRUE(info.contains("streams")) << info.dump();
        ASSERT_EQ(info["streams"].size(), 1u);
        const nlohmann::json& s = info["streams"][0];
        const RateRatio r = ratio(c.rate);
        const FrameSize size = frameSize(c.resolution, c.format);
        EXPECT_EQ(info["format"]["tags"]["major_brand"], c.brand);
        EXPECT_EQ(s["codec_name"], c.codecName);
        EXPECT_EQ(s["profile"], c.profile);
        EXPECT_EQ(s["codec_tag_string"], c.tag);
        // The alpha plane shows in the pixel format only for the transparent case. An opaque
        // ProRes 4444 clip reads back as yuv444p12le, with no "a" in the name.
        EXPECT_EQ(s["pix_fmt"], c.pixelFormat);
        EXPECT_EQ(s["width"], size.width);
        EXPECT_EQ(s["height"], size.height);
        EXPECT_EQ(integer(s["nb_read_frames"]), c.frames);
        EXPECT_EQ(integer(s["nb_frames"]), c.frames);
        // One tick is 1/numerator of a second and a frame lasts denominator ticks, so fractional
        // rates need no rounding. At 30000/1001, 150 frames are 150150 ticks, or 5.005 s, slightly
        // longer than the 5 s asked for.
        EXPECT_EQ(s["time_base"], "1/" + std::to_string(r.numerator));
        EXPECT_EQ(s["r_frame_rate"], std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
        EXPECT_EQ(s["duration_ts"].get<long long>(), c.frames * r.denominator);
        EXPECT_NEAR(number(s["duration"]), static_cast<double>(c.frames * r.denominator) / r.numerator, 1e-6);
        EXPECT_NEAR(number(info["format"]["duration"]),
                    static_cast<double>(c.frames * r.denominator) / r.numerator, 1e-3);
        EXPECT_EQ(s["color_space"], "bt709");
        EXPECT_EQ(s["color_transfer"], "bt709");
        EXPECT_EQ(s["color_primaries"], "bt709");
        EXPECT_EQ(s["color_range"], "tv");
        // The tag belongs to transparent clips alone; an opaque ProRes 4444 file must not carry it
        // even though its settings name an alpha mode.
        EXPECT_EQ(info["format"]["tags"].contains("alpha_mode"), c.transparent);
        if (isProRes(c.codec)) {
            // Marked progressive ('fiel'), and every stored frame conforms: version, no reserved
            // header bit, alpha terminated and over its full range.
            EXPECT_EQ(s["field_order"], "progressive");
            const auto packets = videoPackets(file);
            ASSERT_EQ(packets.size(), static_cast<size_t>(c.frames));
            // Counted over all packets, so a fault that runs through the clip gives one failure
            // instead of one per frame. The message shows the flags of the first packet, which
            // need not be the faulty one.
            const auto faulty = std::count_if(packets.begin(), packets.end(), [](const auto& p) {
                return !ProResBitstream::check(p).conforms();
            });
            EXPECT_EQ(faulty, 0) << "flags " << int(ProResBitstream::check(packets[0]).frameFlags);
        } else {
            // Decoding can only start at a key frame, so the first frame has to be one.
            const std::vector<bool> keys = keyFrames(file);
            ASSERT_FALSE(keys.empty());
            EXPECT_TRUE(keys[0]);
            int sinceKey = 0;
            for (bool key : keys) {
                // Counts the frames since the last key frame, 0 on the key frame itself. With an
                // interval of 30 it may reach 29; a thirtieth frame without a key would make it 30
                // and fail.
                sinceKey = key ? 0 : sinceKey + 1;
                EXPECT_LT(sinceKey, keyFrameInterval(r));
            }
        }
    }
    // One of them decoded fully, every frame.
    EXPECT_TRUE(decodesCleanly(dir / "h264-landscape-fps2997.mp4"));
    EXPECT_TRUE(decodesCleanly(dir / "prores4444-portrait-fps5994.mov"));
}

// The encoders' own records of their settings (x264 and x265 write them into the stream) show the
// bit rate, the key-frame interval and CABAC.
TEST(VideoExporter, EncodersGetTheRateAndKeyFrameInterval) {
    ScratchDir dir;
    struct Case {
        ExportCodec codec;
        // The space after each number is part of the search text: without it "keyint=30" would
        // also be found in "keyint=300".
        std::vector<std::string> expected;
    };
    // The rates are in kbit/s. 1920 × 1080 pixels at 30000/1001 frames are about 62.146 million
    // pixels a second; 12429 works out to 0.2 bit per pixel for H.264, and 7457 to 0.12 for HEVC.
    const Case cases[] = {
        {ExportCodec::h264, {"cabac=1", "keyint=30 ", "bitrate=12429 "}},
        {ExportCodec::hevc, {"keyint=30 ", "bitrate=7457 "}},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / (std::string(rawValue(c.codec)) + ".mp4");
        Calls calls;
        exportWith(pattern(), lasting(0.2),
                   {c.codec, ExportResolution::hd1080, FrameRate::fps2997, AlphaMode::straight},
                   CanvasFormat::landscape, file, calls);
        const std::vector<std::uint8_t> bytes = readFile(file);
        // Built from iterators, so zero bytes in the file don't end the string and the search
        // covers all of it.
        const std::string text(bytes.begin(), bytes.end());
        for (const std::string& option : c.expected)
            EXPECT_NE(text.find(option), std::string::npos) << rawValue(c.codec) << ": " << option;
    }
}

// What reaches the encoders, read from their own records in the stream: the thread count asked for
// (x265 takes it as its pool, with frame threads to match), and at 2160p the shorter lookahead that
// bounds the frames they hold and x264's lookahead threads; smaller frames keep the presets'.
TEST(VideoExporter, EncodersGetTheirThreadsAndLookahead) {
    ScratchDir dir;
    struct Case {
        ExportCodec codec;
        ExportResolution resolution;
        int threads;
        // The space before "threads=" matters for x264, whose record also holds
        // "lookahead_threads=": without it the lookahead's count could match in place of the
        // encoder's.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {ExportCodec::h264, ExportResolution::qhd1440, 3, {" threads=3 ", "rc_lookahead=20 "}},
        {ExportCodec::h264,
         ExportResolution::uhd2160,
         5,
         {" threads=5 ", "lookahead_threads=2 ", "rc_lookahead=5 "}},
        {ExportCodec::hevc,
         ExportResolution::qhd1440,
         9,
         {"numa-pools=9 ", "frame-threads=3 ", "rc-lookahead=10 "}},
        {ExportCodec::hevc,
         ExportResolution::uhd2160,
         9,
         {"numa-pools=9 ", "frame-threads=2 ", "rc-lookahead=5 "}},
        {ExportCodec::hevc, ExportResolution::uhd2160, 3, {"numa-pools=3 ", "frame-threads=1 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.codec)) + " " + std::string(rawValue(c.resolution)) + " " +
                     std::to_string(c.threads));
        const fs::path file = dir / "clip.mp4";
        Calls calls;
        VideoExporter::Options options;
        // Workers and encoder threads are separate settings. Both are fixed here, so the expected
        // records don't depend on the processors of the machine running the test.
        options.workers = 1;
        options.encoderThreads = c.threads;
        // A length of 0.001 s still gives one frame, which is enough because the settings record
        // is in the stream from the start. Each case replaces the clip of the one before.
        exportWith(pattern(), lasting(0.001), {c.codec, c.resolution, FrameRate::fps25},
                   CanvasFormat::landscape, file, calls, 0, options);
        const std::vector<std::uint8_t> bytes = readFile(file);
        const std::string text(bytes.begin(), bytes.end());
        for (const std::string& option : c.expected)
            EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

// The container boxes that players and editors read: colour description, sample entry and depth.
TEST(VideoExporter, ContainerBoxes) {
    ScratchDir dir;
    const ExportSettings p4444{ExportCodec::prores4444, ExportResolution::hd720, FrameRate::fps25,
                               AlphaMode::straight};
    Calls calls;
    exportWith(alpha(), lasting(0.04, true), p4444, CanvasFormat::landscape, dir / "alpha.mov", calls);
    // Same codec and settings as the alpha clip; only the animation differs. The differing depth
    // below therefore comes from the animation's transparency and not from the codec.
    exportWith(pattern(), lasting(0.04), p4444, CanvasFormat::landscape, dir / "opaque.mov", calls);
    exportWith(pattern(), lasting(0.04), {ExportCodec::hevc, ExportResolution::hd720, FrameRate::fps25},
               CanvasFormat::landscape, dir / "hevc.mp4", calls);

    for (const char* name : {"alpha.mov", "opaque.mov"}) {
        SCOPED_TRACE(name);
        // Searched in the movie box and not the whole file, where compressed picture data could
        // contain the same four letters by chance.
        const std::vector<std::uint8_t> moov = movieBox(readFile(dir / name));
        ASSERT_FALSE(moov.empty());
        const size_t entry = findBox(moov, "ap4h");
        ASSERT_NE(entry, std::string::npos);
        // The depth field sits 82 bytes into a visual sample entry.
        EXPECT_EQ(be16(moov, entry + 82), std::string(name) == "alpha.mov" ? 32u : 24u);
        const size_t colr = findBox(moov, "colr");
        ASSERT_NE(colr, std::string::npos);
        // findBox gives the position of the box's size field, so the content begins 8 bytes on,
        // after size and type. QuickTime files use the "nclc" form of the colour box, the MP4 file
        // below "nclx".
        EXPECT_EQ(std::string(moov.begin() + colr + 8, moov.begin() + colr + 12), "nclc");
        // Primaries, transfer function and matrix, in this order, 16 bits each; 1 stands for
        // BT.709 in all three.
        EXPECT_EQ(be16(moov, colr + 12), 1u);
        EXPECT_EQ(be16(moov, colr + 14), 1u);
        EXPECT_EQ(be16(moov, colr + 16), 1u);
        // One field per frame: progressive.
        const size_t fiel = findBox(moov, "fiel");
        ASSERT_NE(fiel, std::string::npos);
        // The first byte is the number of fields per frame, the second their order, which is 0
        // where there is only one field.
        EXPECT_EQ(moov[fiel + 8], 1);
        EXPECT_EQ(moov[fiel + 9], 0);
    }
    const std::vector<std::uint8_t> moov = movieBox(readFile(dir / "hevc.mp4"));
    EXPECT_NE(findBox(moov, "hvc1"), std::string::npos);
    // With "hvc1" the parameter sets are in the hvcC box and not in the samples; "hev1" allows
    // both. Apple's players expect "hvc1", so the other name must not appear.
    EXPECT_EQ(findBox(moov, "hev1"), std::string::npos);
    EXPECT_NE(findBox(moov, "hvcC"), std::string::npos);
    const size_t colr = findBox(moov, "colr");
    ASSERT_NE(colr, std::string::npos);
    EXPECT_EQ(std::string(moov.begin() + colr + 8, moov.begin() + colr + 12), "nclx");
    EXPECT_EQ(be16(moov, colr + 12), 1u);
    EXPECT_EQ(be16(moov, colr + 14), 1u);
    EXPECT_EQ(be16(moov, colr + 16), 1u);
}

// A transparent ProRes 4444 frame decoded back: alpha 0 outside the shapes, the disc opaque, the band
// half transparent, with straight colours (or the drawn premultiplied ones) and the mode recorded.
TEST(VideoExporter, AlphaChannelIsStraightOrAsDrawn) {
    ScratchDir dir;
    for (AlphaMode mode : allAlphaModes) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        const fs::path file = dir / (std::string(rawValue(mode)) + ".mov");
        Calls calls;
        exportWith(alpha(), lasting(0.04, true),
                   {ExportCodec::prores4444, ExportResolution::hd720, FrameRate::fps25, mode},
                   CanvasFormat::landscape, file, calls);
        EXPECT_EQ(probe(file)["format"]["tags"]["alpha_mode"], std::string(rawValue(mode)));
        // Every stored frame conforms: version 1, clean alpha byte, every alpha slice terminated.
        const auto packets = videoPackets(file);
        // Fatal, because packets[0] is read further down.
        ASSERT_FALSE(packets.empty());
        for (const auto& p : packets) {
            const auto report = ProResBitstream::check(p);
            EXPECT_TRUE(report.conforms()) << report.error << " version " << report.version;
            EXPECT_EQ(report.alphaBits, 16);
        }
        const int w = 1280, h = 720;
        // The alpha as stored: exactly 0 and 65535 at the ends, the 10-bit values between widened
        // over the full 16 bits.
        const std::vector<std::uint16_t> stored = ProResBitstream::alphaPlane(packets[0]);
        ASSERT_EQ(stored.size(), static_cast<size_t>(w) * h);
        EXPECT_EQ(stored[0], 0);
        // Row 360, column 640, so index 360 × 1280 + 640 = 461440: the middle of the disc.
        EXPECT_EQ(stored[static_cast<size_t>(h / 2) * w + w / 2], 65535);
        EXPECT_EQ(*std::max_element(stored.begin(), stored.end()), 65535);
        const std::uint16_t bandAlpha = stored[static_cast<size_t>(h * 3 / 16) * w + w / 3];
        // Going from 8 to 16 bits multiplies by 257, so an alpha of 128 would be 32896. The
        // tolerance of 64 is about one step of a 10-bit value on the 16-bit scale (65535 / 1023).
        EXPECT_NEAR(bandAlpha, AlphaRenderer::kBandAlpha * 65535.0 / 255, 64);
        int narrow = 0;
        // Widening a 10-bit value v gives v × 64 with the top six bits of v repeated below. 1023
        // becomes 65472 + 63 = 65535, and 512 becomes 32768 + 32 = 32800. A value that was only
        // shifted, such as 32768, breaks the pattern and is counted.
        for (std::uint16_t a : stored) narrow += a != ((a >> 6 << 6) | (a >> 10));
        EXPECT_EQ(narrow, 0);
        const std::vector<std::uint8_t> rgba = decodeRGBA(file, 0);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(w) * h * 4);
        // Points at the four bytes of a pixel, red first and alpha at index 3. There is no range
        // check; the size asserted above keeps the points used below inside the buffer.
        auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };
        for (auto [x, y] :
             {std::pair{0, 0}, {w - 1, h - 1}, {10, h / 2}, {w - 10, h / 2 + 50}, {w / 2, h - 5}})
            EXPECT_EQ(at(x, y)[3], 0) << x << "," << y;
        const std::uint8_t* disc = at(w / 2, h / 2);
        EXPECT_EQ(disc[3], 255);
        // The colours have been through Y'CbCr and lossy compression, so they come back within a
        // few steps and not exactly. Alpha at the disc's centre has no such tolerance.
        EXPECT_NEAR(disc[0], 40, 3);
        EXPECT_NEAR(disc[1], 160, 3);
        EXPECT_NEAR(disc[2], 220, 3);
        const std::uint8_t* band = at(w / 3, h * 3 / 16);
        EXPECT_NEAR(band[3], AlphaRenderer::kBandAlpha, 1);
        // Straight mode gives back the band's full colour. Otherwise the colour stays multiplied
        // by its alpha: a channel of 200 at alpha 128 would read about 100.
        const double scale = mode == AlphaMode::straight ? 1.0 : AlphaRenderer::kBandAlpha / 255.0;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(band[c], AlphaRenderer::kBandRGB[c] * scale, 4) << c;
    }
}

// 5 s at 25 fps with 4 workers: 125 frames in 32 batches, the last of one frame; every frame drawn
// once at its exact time, each renderer by one thread, the callbacks on the calling thread.
TEST(VideoExporter, BatchesCallbacksAndFrameTimes) {
    // Shared by the four renderers, which draw on different threads, so each write to it takes the
    // mutex.
    struct Drawn {
        std::mutex mutex;
        std::vector<double> times;
        // Keyed by the renderer's address, which tells the four apart as long as they are alive
        // together.
        std::map<const void*, std::set<std::thread::id>> threadsPerRenderer;
    } drawn;
    struct Recording : PatternRenderer {
        explicit Recording(Drawn& d) : drawn(d) {}
        std::optional<RenderFailure> render(Bitmap& b, int w, int h, double time, bool preview) override {
            EXPECT_FALSE(preview);
            {
                // Held for the bookkeeping only. Drawing happens after the lock is released, so
                // the workers still run side by side.
                std::lock_guard lock(drawn.mutex);
                drawn.times.push_back(time);
                drawn.threadsPerRenderer[this].insert(std::this_thread::get_id());
            }
            return PatternRenderer::render(b, w, h, time, preview);
        }
        Drawn& drawn;
    };
    int made = 0;
    auto maker = [&]() -> std::unique_ptr<FrameRenderer> {
        ++made;
        return std::make_unique<Recording>(drawn);
    };
    ScratchDir dir;
    Calls calls;
    VideoExporter::Options options;
    options.workers = 4;
    const ExportSettings settings{ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps25};
    // The 1000 is never reached: 125 frames in batches of 4 bring 32 asks. It is there because
    // exportWith counts the asks only when cancelAt is above 0.
    exportWith(maker, {2.7 + 2.3, false}, settings, CanvasFormat::landscape, dir / "clip.mov", calls, 1000,
               options);

    EXPECT_EQ(made, 4);
    // One ask per batch: 31 batches of 4 frames and one of a single frame make 125.
    EXPECT_EQ(calls.cancelAsks, 32);
    ASSERT_EQ(calls.progress.size(), 125u);
    // Exact and in order: the progress follows the frames' order in the file, whichever worker
    // finished first.
    for (size_t f = 0; f < 125; ++f) EXPECT_EQ(calls.progress[f], (f + 1) / 125.0);
    // A caller may take 1.0 as the sign that the clip is complete, so it must come once and not
    // before the last frame.
    EXPECT_EQ(std::count(calls.progress.begin(), calls.progress.end(), 1.0), 1);
    EXPECT_EQ(calls.callbackThreads, std::set{std::this_thread::get_id()});

    // Workers record their times in whatever order they get to draw, so the list is sorted before
    // comparing. A frame drawn twice or left out would show as a wrong size or a wrong time.
    std::sort(drawn.times.begin(), drawn.times.end());
    ASSERT_EQ(drawn.times.size(), 125u);
    // Compared without tolerance: each time must be frame number divided by rate. Adding up steps
    // of 0.04 would drift away from these values.
    for (size_t f = 0; f < 125; ++f) EXPECT_EQ(drawn.times[f], static_cast<double>(f) / 25);
    EXPECT_EQ(drawn.threadsPerRenderer.size(), 4u);
    // Together with the count of four: all renderers were used, and none moved from one thread to
    // another between batches.
    for (const auto& [renderer, threads] : drawn.threadsPerRenderer) EXPECT_EQ(threads.size(), 1u);
    EXPECT_NEAR(number(probe(dir / "clip.mov")["streams"][0]["duration"]), 5.0, 1e-9);
}

// Clips of one and two frames in every codec (x265 leaves the decoding times of such clips
// undefined); one frame is drawn at time 0 and the clip ends after one frame length.
TEST(VideoExporter, OneAndTwoFrameClips) {
    ScratchDir dir;
    struct Once : PatternRenderer {
        explicit Once(std::vector<double>& t) : times(t) {}
        std::optional<RenderFailure> render(Bitmap& b, int w, int h, double time, bool p) override {
            times.push_back(time);
            return PatternRenderer::render(b, w, h, time, p);
        }
        // Written without a lock, which the single worker set below makes possible.
        std::vector<double>& times;
    };
    VideoExporter::Options options;
    options.workers = 1;
    for (ExportCodec codec : allExportCodecs)
        for (std::int64_t frames : {1, 2}) {
            SCOPED_TRACE(std::string(rawValue(codec)) + " " + std::to_string(frames));
            std::vector<double> times;
            Calls calls;
            const fs::path file = dir / (std::string(rawValue(codec)) + (isProRes(codec) ? ".mov" : ".mp4"));
            // At 30000/1001, 0.001 s is 0.03 of a frame and still gives one; 0.06 s is 1.8 frames
            // and gives two.
            exportWith([&] { return std::make_unique<Once>(times); }, {frames == 1 ? 0.001 : 0.06, false},
                       {codec, ExportResolution::hd720, FrameRate::fps2997}, CanvasFormat::landscape, file,
                       calls, 0, options);
            EXPECT_EQ(times.front(), 0.0);
            EXPECT_EQ(calls.progress.back(), 1.0);
            const nlohmann::json s = probe(file)["streams"][0];
            EXPECT_EQ(integer(s["nb_read_frames"]), frames);
            // In ticks of 1/30000 s: 1001 for one frame, 2002 for two. The last frame has its full
            // length as well.
            EXPECT_EQ(s["duration_ts"].get<long long>(), 1001 * frames);
            EXPECT_TRUE(decodesCleanly(file));
        }
}

TEST(VideoExporter, TransparentBackgroundNeedsProRes4444AndLeavesTheFileAlone) {
    ScratchDir dir;
    const fs::path file = dir / "old.mp4";
    { std::ofstream(file) << "old contents"; }
    for (ExportCodec codec : {ExportCodec::prores422HQ, ExportCodec::h264, ExportCodec::hevc}) {
        // Shows that the refusal comes before the maker is called, so no drawing has begun when
        // the export gives up.
        bool made = false;
        const ExportError e = expectExportError([&] {
            Calls calls;
            exportWith(
                [&] {
                    made = true;
                    return std::make_unique<AlphaRenderer>();
                },
                lasting(1, true), {codec}, CanvasFormat::landscape, file, calls);
        });
        EXPECT_EQ(e.kind(), ExportError::Kind::setup);
        EXPECT_STREQ(e.what(),
                     "Export konnte nicht starten: Transparenter Hintergrund geht nur mit ProRes 4444.");
        EXPECT_FALSE(made);
    }
    // Read once after all three refusals: none of them may have emptied or replaced the file.
    const std::vector<std::uint8_t> bytes = readFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old contents");
}

TEST(VideoExporter, DestinationsThatCannotBeWritten) {
    ScratchDir dir;
    { std::ofstream(dir / "plain-file") << "x"; }
    fs::create_directory(dir / "folder");
    { std::ofstream(dir / "folder" / "inside") << "kept"; }
    struct Case {
        fs::path to;
        const char* starts;
    };
    // Three ways to fail: the parent folder doesn't exist, the parent is a plain file, and the
    // destination itself is a folder.
    const Case cases[] = {
        {dir / "missing" / "clip.mov", "Export konnte nicht starten: Datei kann nicht angelegt werden ("},
        {dir / "plain-file" / "clip.mov", "Export konnte nicht starten: Datei kann nicht angelegt werden ("},
        {dir / "folder", "Export konnte nicht starten: Am Ziel liegt ein Ordner: "},
    };
    for (const Case& c : cases) {
        const ExportError e = expectExportError([&] {
            Calls calls;
            exportWith(pattern(), lasting(0.2), {}, CanvasFormat::landscape, c.to, calls);
        });
        EXPECT_EQ(e.kind(), ExportError::Kind::setup) << c.to;
        // rfind from position 0 tests for a prefix. The end of the message, with its reason or
        // path, is left open.
        EXPECT_EQ(std::string(e.what()).rfind(c.starts, 0), 0u) << e.what();
    }
    // The folder at the destination keeps its content, and the missing parent isn't created on the
    // way to the error.
    EXPECT_TRUE(fs::exists(dir / "folder" / "inside"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(VideoExporter, ReplacesAnExistingDestination) {
    ScratchDir dir;
    const fs::path file = dir / "clip.mov";
    { std::ofstream(file) << std::string(100000, 'x'); }
    Calls calls;
    // The default settings write ProRes, which is why the destination ends in .mov.
    exportWith(pattern(), lasting(0.2), {}, CanvasFormat::landscape, file, calls);
    EXPECT_EQ(probe(file)["streams"][0]["codec_name"], "prores");
    EXPECT_TRUE(decodesCleanly(file));
}

// A cancel removes what it wrote and leaves the file that was there before.
TEST(VideoExporter, CancelLeavesTheOldFileAndNoPartialOne) {
    ScratchDir dir;
    VideoExporter::Options options;
    options.workers = 2;
    // 1 cancels before the first batch is drawn, 3 after two batches have been let through, so
    // both an untouched export and one already under way are covered.
    for (int cancelAt : {1, 3}) {
        SCOPED_TRACE(cancelAt);
        const fs::path file = dir / "clip.mp4";
        { std::ofstream(file) << "old"; }
        // Atomic because two workers count at the same time.
        std::atomic<int> rendered{0};
        struct Counting : PatternRenderer {
            explicit Counting(std::atomic<int>& n) : count(n) {}
            std::optional<RenderFailure> render(Bitmap& b, int w, int h, double t, bool p) override {
                ++count;
                return PatternRenderer::render(b, w, h, t, p);
            }
            std::atomic<int>& count;
        };
        // New in each round, so cancelAsks starts from 0 and can be compared with cancelAt.
        Calls calls;
        const ExportError e = expectExportError([&] {
            exportWith([&] { return std::make_unique<Counting>(rendered); }, lasting(1),
                       {ExportCodec::h264, ExportResolution::hd720}, CanvasFormat::landscape, file, calls,
                       cancelAt, options);
        });
        EXPECT_EQ(e.kind(), ExportError::Kind::cancelled);
        EXPECT_STREQ(e.what(), "Export abgebrochen.");
        const std::vector<std::uint8_t> kept = readFile(file);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
        // The old file must be the only entry left in the folder; an unfinished file under any
        // name would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        // The exporter must not ask again after a yes.
        EXPECT_EQ(calls.cancelAsks, cancelAt);
        if (cancelAt == 1) {
            EXPECT_EQ(rendered, 0);
            EXPECT_TRUE(calls.progress.empty());
        } else {
            EXPECT_GT(calls.progress.size(), 0u);
            // 25 frames would be the whole second at 25 fps, so fewer means that the cancel took
            // effect before the end.
            EXPECT_LT(calls.progress.size(), 25u);
        }
    }
}

// A write error of the file itself (the process may write no more than 64 KiB) surfaces as a failure
// with the German reason after the German words, and leaves no partial file.
TEST(VideoExporter, AWriteErrorBecomesAFailureWithTheGermanReason) {
    ScratchDir dir;
    const fs::path file = dir / "clip.mov";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write over the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG instead and the exporter gets to see an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Calls calls;
    const ExportError e = expectExportError(
        [&] { exportWith(pattern(), lasting(1), {}, CanvasFormat::landscape, file, calls); });
    // Put back before the checks, since the limit holds for the whole process and would also hit
    // whatever it writes to files next. The limit goes first, while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(e.kind(), ExportError::Kind::failed);
    EXPECT_NE(std::string(e.what()).find("(Datei zu groß)"), std::string::npos) << e.what();
    EXPECT_LT(calls.progress.size(), 25u);
    // There was no file before the export, so the folder must be empty again.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

TEST(VideoExporter, RendererFailures) {
    ScratchDir dir;
    struct Throwing : FrameRenderer {
        std::optional<RenderFailure> render(Bitmap&, int, int, double time, bool) override {
            // At 25 fps the frames at 0, 0.04 and 0.08 s pass and the one at 0.12 s is the first
            // to throw. That is frame 3 counted from 0, the number in the message. Later frames of
            // the same batch may throw too, but the first one is named.
            if (time > 0.1) throw std::runtime_error("kaputt");
            return std::nullopt;
        }
    };
    Calls calls;
    ExportError e = expectExportError([&] {
        exportWith([] { return std::make_unique<Throwing>(); }, lasting(0.4), {}, CanvasFormat::landscape,
                   dir / "a.mov", calls);
    });
    EXPECT_EQ(e.kind(), ExportError::Kind::failed);
    EXPECT_STREQ(e.what(), "Export fehlgeschlagen: Bild 3 konnte nicht gezeichnet werden (kaputt)");

    // A frame the canvas could not draw completely fails the export as a thrown one does; the clip
    // is never reported as complete.
    struct Incomplete : PatternRenderer {
        std::optional<RenderFailure> render(Bitmap& b, int w, int h, double time, bool p) override {
            PatternRenderer::render(b, w, h, time, p);
            // The picture has been drawn by now; the returned failure alone must make the frame
            // count as bad.
            if (time > 0.1) return RenderFailure{"kein Arbeitsspeicher mehr frei"};
            return std::nullopt;
        }
    };
    // Cleared so that the progress check below sees this export only.
    calls = {};
    e = expectExportError([&] {
        exportWith([] { return std::make_unique<Incomplete>(); }, lasting(0.4), {}, CanvasFormat::landscape,
                   dir / "c.mov", calls);
    });
    EXPECT_EQ(e.kind(), ExportError::Kind::failed);
    EXPECT_STREQ(
        e.what(),
        "Export fehlgeschlagen: Bild 3 konnte nicht gezeichnet werden (kein Arbeitsspeicher mehr frei)");
    // How many frames were reported before the failure depends on the batch size, so the list may
    // be empty. What counts is that 1 was not reached.
    EXPECT_TRUE(calls.progress.empty() || calls.progress.back() < 1);

    // A maker that returns null is a setup error and not a failed export, and it must leave no
    // file behind.
    e = expectExportError([&] {
        exportWith([] { return std::unique_ptr<FrameRenderer>(); }, lasting(0.4), {}, CanvasFormat::landscape,
                   dir / "b.mov", calls);
    });
    EXPECT_EQ(e.kind(), ExportError::Kind::setup);
    EXPECT_FALSE(fs::exists(dir / "b.mov"));
}

// FFmpeg, x264 and x265 print nothing while all goes well.
TEST(VideoExporter, EncodersAreSilent) {
    ScratchDir dir;
    const fs::path log = dir / "output.txt";
    // Empties the buffers while the descriptors still point at the old output; text waiting from
    // before would otherwise end up in the log and fail the comparison.
    std::fflush(stdout);
    std::fflush(stderr);
    // Copies of the two descriptors, kept so that the real output can be put back after the
    // exports.
    const int savedOut = dup(1), savedErr = dup(2);
    FILE* sink = std::fopen(log.c_str(), "w");
    // Checked before anything is redirected, so a failure here still reaches the real output.
    ASSERT_NE(sink, nullptr);
    // Redirected at descriptor level, which also catches what the C libraries print; swapping a
    // C++ stream buffer would miss that.
    dup2(fileno(sink), 1);
    dup2(fileno(sink), 2);
    for (ExportCodec codec : allExportCodecs) {
        Calls calls;
        exportWith(pattern(), lasting(0.2), {codec, ExportResolution::hd720}, CanvasFormat::landscape,
                   dir / (std::string(rawValue(codec)) + (isProRes(codec) ? ".mov" : ".mp4")), calls);
    }
    // Flushed again before the switch back, so anything the encoders left in the buffers lands in
    // the log and not on the terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::fclose(sink);
    const std::vector<std::uint8_t> printed = readFile(log);
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "");
}

// Frame n as an editor reaches it, with an exact seek (-ss before -i), is frame n decoded from the
// start: also for the frames just before, at and after each key frame, which an open group of
// pictures (frames before a key frame that refer to the group before) would get wrong.
TEST(VideoExporter, ExactSeeksShowTheFrameAskedFor) {
    struct Case {
        ExportCodec codec;
        FrameRate rate;
    };
    const Case cases[] = {
        {ExportCodec::h264, FrameRate::fps23976},
        {ExportCodec::hevc, FrameRate::fps23976},
        {ExportCodec::hevc, FrameRate::fps50},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.codec)) + " " + std::string(rawValue(c.rate)));
        const RateRatio r = ratio(c.rate);
        const int k = keyFrameInterval(r);
        // Enough for key frames at 0, k and 2k with one more frame after the last. For an interval
        // of 24 that is 50 frames, 0 to 49, and the seeks go to 23, 24, 25, 47, 48 and 49.
        const std::int64_t frames = 2 * k + 2;
        const fs::path file = dir / (std::string(rawValue(c.codec)) + ".mp4");
        Calls calls;
        // The length is worked out back from the frame count as frames × denominator / numerator,
        // so the clip gets exactly the frames wanted at fractional rates too.
        exportWith(pattern(), {static_cast<double>(frames * r.denominator) / r.numerator, false},
                   {c.codec, ExportResolution::hd720, c.rate}, CanvasFormat::landscape, file, calls);
        const std::vector<std::string> all = frameChecksums(file);
        ASSERT_EQ(all.size(), static_cast<size_t>(frames));
        for (int n : {k - 1, k, k + 1, 2 * k - 1, 2 * k, 2 * k + 1}) {
            // A little before the frame's own time, never as far back as the frame before it.
            char at[32];
            // Cut down to whole microseconds, not rounded: frame 23 at 24000/1001 starts at
            // 0.9592916… s and gives 0.959291. Rounded up to 0.959292, the seek would lie past the
            // frame's start and show the next one.
            std::snprintf(at, sizeof at, "%.6f",
                          std::floor(static_cast<double>(n * r.denominator) * 1e6 / r.numerator) / 1e6);
            const std::vector<std::string> sought = frameChecksums(file, at, 1);
            ASSERT_EQ(sought.size(), 1u) << n;
            // Finds the first frame with this checksum, so the check needs frames that differ from
            // one another. If none matches, the position is the frame count, which is not among
            // the frames asked for.
            const auto shown = std::find(all.begin(), all.end(), sought[0]);
            EXPECT_EQ(shown - all.begin(), n) << "asked for frame " << n;
        }
    }
}

// The streams' own timing (the VUI, which a stream copied out of the container keeps) says the
// exact rate: H.264 counts fields (time_scale twice the rate), HEVC frames.
TEST(VideoExporter, StreamTimingSaysTheFrameRate) {
    ScratchDir dir;
    for (ExportCodec codec : {ExportCodec::h264, ExportCodec::hevc})
        for (FrameRate rate : allFrameRates) {
            SCOPED_TRACE(std::string(rawValue(codec)) + " " + std::string(rawValue(rate)));
            const RateRatio r = ratio(rate);
            // Named by the rate alone, so the HEVC round replaces the files of the H.264 round.
            const fs::path file = dir / (std::string(rawValue(rate)) + ".mp4");
            Calls calls;
            exportWith(pattern(), lasting(0.001), {codec, ExportResolution::hd720, rate},
                       CanvasFormat::landscape, file, calls);
            auto fields = headerFields(file);
            // The same two fields have a "vui_" in front in the HEVC headers and none in the H.264
            // ones.
            const std::string prefix = codec == ExportCodec::hevc ? "vui_" : "";
            const long long fieldsPerFrame = codec == ExportCodec::h264 ? 2 : 1;
            EXPECT_EQ(fields[prefix + "num_units_in_tick"], std::vector<long long>{r.denominator});
            // For 30000/1001 both codecs give 1001 units per tick, with a time scale of 60000 in
            // H.264 and 30000 in HEVC. The expected list has one entry, so the field must occur
            // exactly once.
            EXPECT_EQ(fields[prefix + "time_scale"], std::vector<long long>{fieldsPerFrame * r.numerator});
            // H.264 also says that the rate is constant.
            if (codec == ExportCodec::h264) {
                EXPECT_EQ(fields["fixed_frame_rate_flag"], std::vector<long long>{1});
            }
        }
}

// HEVC signals Main tier at the lowest level that holds the frame size and rate (level × 30 in the
// stream), in both formats, also where the average bit rate lies above that level's Main-tier limit.
TEST(VideoExporter, HevcIsMainTierAtTheLowestLevel) {
    struct Case {
        ExportResolution resolution;
        // Dividing by 30 gives the level: 93 is 3.1, 120 is 4.0, 123 is 4.1, 150 is 5.0 and 153 is
        // 5.1. At 1440p one level covers both groups of rates.
        int upTo30, from50; // level_idc up to 30 fps, and at 50 fps and above
    };
    const Case cases[] = {
        {ExportResolution::hd720, 93, 120},
        {ExportResolution::hd1080, 120, 123},
        {ExportResolution::qhd1440, 150, 150},
        {ExportResolution::uhd2160, 150, 153},
    };
    ScratchDir dir;
    VideoExporter::Options options;
    // The clips have a single frame, so further workers would have nothing to draw.
    options.workers = 1;
    for (const Case& c : cases)
        for (FrameRate rate : allFrameRates)
            for (CanvasFormat format : {CanvasFormat::landscape, CanvasFormat::portrait}) {
                // Portrait has the same sizes and rates: one case of it, the tallest frame.
                if (format == CanvasFormat::portrait &&
                    (rate != FrameRate::fps60 || c.resolution != ExportResolution::uhd2160))
                    continue;
                SCOPED_TRACE(std::string(rawValue(c.resolution)) + " " + std::string(rawValue(rate)) +
                             (format == CanvasFormat::portrait ? " portrait" : ""));
                const fs::path file = dir / "clip.mp4";
                Calls calls;
                exportWith(pattern(), lasting(0.001), {ExportCodec::hevc, c.resolution, rate}, format, file,
                           calls, 0, options);
                auto fields = headerFields(file);
                // 40 merely separates the two groups: the rates tested are either at most 30 or at
                // least 50.
                const long long level = ratio(rate).value() < 40 ? c.upTo30 : c.from50;
                // Once in the parameter set of the video, once in that of the sequence.
                EXPECT_EQ(fields["general_tier_flag"], (std::vector<long long>{0, 0}));
                // Both entries must agree, so a level changed in only one of the two parameter
                // sets would be noticed.
                EXPECT_EQ(fields["general_level_idc"], (std::vector<long long>{level, level}));
            }
}
