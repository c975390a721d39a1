// The export benchmark's helper: exports a sample animation with VideoExporter, dumps the frames the
// encoder would receive as raw BGRA, or prints the ffmpeg arguments that encode such a dump with the
// same encoder and settings. bench/export.sh drives it.
//
//   export_tool export --codec C [--sample S] [--resolution R] [--rate F] [--format P] [--workers N]
//                      [--encoder-threads N] --out FILE
//   export_tool dump   --codec C [--sample S] [--resolution R] [--rate F] [--format P] --out FILE
//   export_tool ffmpeg-args --codec C [--resolution R] [--rate F] [--threading ours]
//
// Samples are the self-test's documents by name: "04_kontur_schatten" by default, "07_transparent"
// for ProRes 4444. The format P is "landscape" (the default) or "portrait".
#include "export/encoder_policy.h"
#include "export/export_error.h"
#include "export/self_test_cases.h"
#include "export/video_exporter.h"
#include "export/video_writer.h"
#include "render/chart_factory.h"
#include "render/fonts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

using namespace kelvaron;

namespace {

// The command line after splitting: options are keyed without their leading dashes ("--rate" is
// stored as "rate"). The fallback of get applies only to an absent key, so an option given as an
// empty string stays empty.
struct Args {
    std::string command;
    std::map<std::string, std::string> options;
    std::string get(const std::string& key, const std::string& fallback = {}) const {
        const auto it = options.find(key);
        return it == options.end() ? fallback : it->second;
    }
};

// Ends the process with code 2, which keeps a wrong call apart from the code 1 of a failed dump or
// export. Since it never returns, callers may go on to use the value they have just checked.
[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "export_tool: %s\n", why.c_str());
    std::exit(2);
}

// Unwraps the result of a ...FromRaw lookup: an empty optional means an unknown name and stops the
// program, with the option named in the message.
template <typename E> E parse(std::optional<E> value, const std::string& what) {
    if (!value) usage("unbekannter Wert für " + what);
    return *value;
}

// Alpha changes the format only for ProRes 4444; with the other codecs a transparent sample is
// encoded without an alpha plane.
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
    Fonts::registerBundled();
    const std::string sampleName = args.get(
        "sample", settings.codec == ExportCodec::prores4444 ? "07_transparent" : "04_kontur_schatten");
    const auto sample = SelfTest::sample(sampleName);
    if (!sample) usage("unbekanntes Beispiel " + sampleName);
    const ChartConfig& config = sample->config;
    const auto validation = config.validate();
    if (!validation.parsed) usage("Beispiel ohne Zeilen: " + sampleName);
    const std::vector<ParsedSegment>& parsed = *validation.parsed;
    const bool transparent = config.background == BackgroundMode::transparent;
    const VideoExporter::Animation animation{config.totalDuration(), transparent};
    const std::string formatName = args.get("format", "landscape");
    if (formatName != "landscape" && formatName != "portrait") usage("unbekanntes Format " + formatName);
    const CanvasFormat format = formatName == "portrait" ? CanvasFormat::portrait : CanvasFormat::landscape;
    const FrameSize size = frameSize(settings.resolution, format);
    const RateRatio rate = ratio(settings.frameRate);

    if (args.command == "ffmpeg-args") {
        // The encoder and settings of VideoWriter, spelled for the command-line program. Thread
        // counts and buffering stay the encoder's own unless "--threading ours" asks for the export's.
        const bool ours = args.get("threading") == "ours";
        const int processors = activeProcessorCount();
        const int threads = encoderThreadCount(settings.codec, size.width, size.height, processors);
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
        case ExportCodec::h264: {
            std::string params = x264Parameters(size.width, size.height);
            if (ours) {
                a += " -threads " + std::to_string(threads);
                const std::string threading =
                    encoderThreading(settings.codec, size.width, size.height, threads);
                if (!threading.empty()) params += ":" + threading;
            }
            a += std::string(" -preset ") + encoderPreset(settings.codec) +
                 " -profile:v high -coder 1 -x264-params " + params + " -b:v " + std::to_string(bits) +
                 " -g " + std::to_string(k);
            break;
        }
        case ExportCodec::hevc: {
            std::string params = x265Parameters(size.width, size.height, rate, bits);
            if (ours) params += ":" + encoderThreading(settings.codec, size.width, size.height, threads);
            a += std::string(" -preset ") + encoderPreset(settings.codec) + " -profile:v main -b:v " +
                 std::to_string(bits) + " -g " + std::to_string(k) + " -tag:v hvc1 -x265-params " + params;
            break;
        }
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
        auto renderer = ChartFactory::renderer(config, parsed, format);
        Bitmap bitmap(size.width, size.height);
        const std::int64_t total = settings.frameCount(animation.duration);
        for (std::int64_t f = 0; f < total; ++f) {
            renderer->render(bitmap, size.width, size.height,
                             static_cast<double>(f * rate.denominator) / rate.numerator, false);
            if (transparent && settings.alphaMode == AlphaMode::straight) unpremultiply(bitmap);
            file.write(reinterpret_cast<const char*>(bitmap.data()),
                       static_cast<std::streamsize>(bitmap.stride()) * size.height);
        }
        return file ? 0 : 1;
    }
    if (args.command == "export") {
        try {
            VideoExporter::Options options;
            if (!args.get("workers").empty()) options.workers = std::stoi(args.get("workers"));
            if (!args.get("encoder-threads").empty())
                options.encoderThreads = std::stoi(args.get("encoder-threads"));
            VideoExporter::exportVideo([&] { return ChartFactory::renderer(config, parsed, format); },
                                       animation, settings, format, out, [](double) {}, [] { return false; },
                                       options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    usage("unbekannter Befehl " + args.command);
}
