// The export benchmark's helper: exports a sample animation with VideoExporter, dumps the frames the
// encoder would receive as raw BGRA, or prints the ffmpeg arguments that encode such a dump with the
// same encoder and settings. bench/export.sh drives it.
//
//   export_tool export --codec C [--sample S] [--resolution R] [--rate F] --out FILE
//   export_tool dump   --codec C [--sample S] [--resolution R] [--rate F] --out FILE
//   export_tool ffmpeg-args --codec C [--resolution R] [--rate F]
//
// Samples: "opaque" (stands in for "04_kontur_schatten" until the chart renderers exist) and
// "transparent" (for "07_transparent"). Both draw with Cairo: a ring of growing slices, outlines and
// a soft band, at a cost per frame close to a chart's.
#include "export/export_error.h"
#include "export/video_exporter.h"
#include "export/video_writer.h"

#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

using namespace kelvaron;

namespace {

class SampleRenderer : public FrameRenderer {
public:
    explicit SampleRenderer(bool transparent) : transparent_(transparent) {}

    void render(Bitmap& bitmap, int width, int height, double time, bool) override {
        cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap.data(), CAIRO_FORMAT_ARGB32,
                                                                       width, height, bitmap.stride());
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (transparent_)
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
        else
            cairo_set_source_rgb(cr, 0.08, 0.12, 0.16);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) * 0.38;
        const double grow = std::min(1.0, time / 2.7);
        const double shares[] = {0.31, 0.24, 0.18, 0.15, 0.12};
        const double colours[][3] = {
            {0.95, 0.95, 0.95}, {0.0, 0.45, 0.5}, {0.95, 0.45, 0.35}, {0.3, 0.6, 0.7}, {0.85, 0.75, 0.4}};
        double angle = -M_PI / 2;
        for (int i = 0; i < 5; ++i) {
            const double sweep = 2 * M_PI * shares[i] * grow;
            // A soft shadow: the slice offset and drawn translucent a few times.
            for (int s = 3; s >= 1; --s) {
                cairo_move_to(cr, cx + 4 * s, cy + 6 * s);
                cairo_arc(cr, cx + 4 * s, cy + 6 * s, r, angle, angle + sweep);
                cairo_close_path(cr);
                cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
                cairo_fill(cr);
            }
            cairo_move_to(cr, cx, cy);
            cairo_arc(cr, cx, cy, r, angle, angle + sweep);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 6);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
            cairo_stroke(cr);
            angle += sweep;
        }
        cairo_rectangle(cr, width * 0.05, height * 0.05, width * 0.9 * grow, height * 0.08);
        cairo_set_source_rgba(cr, 0.9, 0.5, 0.2, 0.5);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

private:
    bool transparent_;
};

struct Args {
    std::string command;
    std::map<std::string, std::string> options;
    std::string get(const std::string& key, const std::string& fallback = {}) const {
        const auto it = options.find(key);
        return it == options.end() ? fallback : it->second;
    }
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "export_tool: %s\n", why.c_str());
    std::exit(2);
}

template <typename E> E parse(std::optional<E> value, const std::string& what) {
    if (!value) usage("unbekannter Wert für " + what);
    return *value;
}

const char* pixelFormatName(ExportCodec codec, bool alpha) {
    switch (codec) {
    case ExportCodec::prores422HQ:
        return "yuv422p10le";
    case ExportCodec::prores4444:
        return alpha ? "yuva444p10le" : "yuv444p10le";
    default:
        return "yuv420p";
    }
}

} // namespace

int main(int argc, char** argv) {
    Args args;
    if (argc < 2) usage("Befehl fehlt (export, dump, ffmpeg-args)");
    args.command = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0) usage(std::string("unerwartet: ") + argv[i]);
        args.options[argv[i] + 2] = argv[i + 1];
    }
    ExportSettings settings;
    settings.codec = parse(exportCodecFromRaw(args.get("codec", "prores422HQ")), "--codec");
    settings.resolution = parse(exportResolutionFromRaw(args.get("resolution", "hd1080")), "--resolution");
    settings.frameRate = parse(frameRateFromRaw(args.get("rate", "fps25")), "--rate");
    const std::string sample =
        args.get("sample", settings.codec == ExportCodec::prores4444 ? "transparent" : "opaque");
    if (sample != "opaque" && sample != "transparent") usage("unbekanntes Beispiel " + sample);
    const bool transparent = sample == "transparent";
    const VideoExporter::Animation animation{2.7, 2.3, transparent};
    const FrameSize size = frameSize(settings.resolution, CanvasFormat::landscape);
    const RateRatio rate = ratio(settings.frameRate);

    if (args.command == "ffmpeg-args") {
        // The encoder and settings of VideoWriter, spelled for the command-line program.
        const int k = keyFrameInterval(rate);
        const std::int64_t bits = averageBitRate(settings.codec, size.width, size.height, rate);
        std::string a =
            "-vf scale=out_color_matrix=bt709:out_range=tv -color_primaries bt709 -color_trc bt709 "
            "-colorspace bt709 -color_range tv -c:v " +
            std::string(encoderName(settings.codec)) + " -pix_fmt " +
            pixelFormatName(settings.codec, transparent);
        switch (settings.codec) {
        case ExportCodec::prores422HQ:
            a += " -profile:v 3";
            break;
        case ExportCodec::prores4444:
            a += " -profile:v 4";
            break;
        case ExportCodec::h264:
            a += " -preset medium -profile:v high -coder 1 -b:v " + std::to_string(bits) + " -g " +
                 std::to_string(k);
            break;
        case ExportCodec::hevc:
            a += " -preset superfast -profile:v main -b:v " + std::to_string(bits) + " -g " +
                 std::to_string(k) + " -tag:v hvc1 -x265-params log-level=error";
            break;
        }
        a += " -video_track_timescale " + std::to_string(rate.numerator);
        std::printf("%s\n", a.c_str());
        return 0;
    }

    const std::string out = args.get("out");
    if (out.empty()) usage("--out fehlt");
    if (args.command == "dump") {
        // The frames exactly as the converter receives them: drawn, un-premultiplied for straight alpha.
        std::ofstream file(out, std::ios::binary);
        SampleRenderer renderer(transparent);
        Bitmap bitmap(size.width, size.height);
        const std::int64_t total = settings.frameCount(animation.buildDuration + animation.holdDuration);
        for (std::int64_t f = 0; f < total; ++f) {
            renderer.render(bitmap, size.width, size.height,
                            static_cast<double>(f * rate.denominator) / rate.numerator, false);
            if (transparent && settings.alphaMode == AlphaMode::straight) unpremultiply(bitmap);
            file.write(reinterpret_cast<const char*>(bitmap.data()),
                       static_cast<std::streamsize>(bitmap.stride()) * size.height);
        }
        return file ? 0 : 1;
    }
    if (args.command == "export") {
        try {
            VideoExporter::exportVideo([&] { return std::make_unique<SampleRenderer>(transparent); },
                                       animation, settings, CanvasFormat::landscape, out, [](double) {},
                                       [] { return false; });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    usage("unbekannter Befehl " + args.command);
}
