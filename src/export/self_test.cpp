// The batch-mode choice and the self-test run: style files, font report, sample pictures with the
// pie legend report, and the eleven videos.
#include "export/self_test.h"

#include "app/app_info.h"
#include "export/dmg_background.h"
#include "export/export_error.h"
#include "export/export_settings.h"
#include "export/picture_writer.h"
#include "export/self_test_cases.h"
#include "export/video_exporter.h"
#include "model/chart_style.h"
#include "model/style_file.h"
#include "model/validation.h"
#include "render/base_renderer.h"
#include "render/bitmap.h"
#include "render/chart_factory.h"
#include "render/fonts.h"
#include "render/pie_layout.h"
#include "render/png_writer.h"
#include "render/text_shaper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kelvaron::SelfTest {

namespace {

// The first argument equal to `flag`, or none.
std::optional<size_t> find(const std::vector<std::string>& arguments, std::string_view flag) {
    auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end()) return std::nullopt;
    return static_cast<size_t>(it - arguments.begin());
}

// A path as given on the command line; an empty argument means the current directory.
std::filesystem::path folderArgument(const std::string& argument) {
    return argument.empty() ? std::filesystem::path(".") : std::filesystem::path(argument);
}

// Fixed one-decimal text with a point, as the file names and timings use it.
std::string oneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// Whole-number part, cut toward zero.
std::string truncated(double value) {
    return std::to_string(static_cast<long long>(value));
}

// One text in straight double quotes, with quotes, backslashes and characters that show nothing
// (controls, format characters, separators, unassigned code points, broken UTF-8) escaped, so that a
// report line shows exactly what the message holds.
std::string debugQuoted(std::string_view text) {
    std::string out = "\"";
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case 0:
            out += "\\0";
            continue;
        default:
            break;
        }
        if (c < 0) c = 0xFFFD;
        const int8_t type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
            type == U_PARAGRAPH_SEPARATOR || type == U_UNASSIGNED || type == U_SURROGATE || c == 0xFFFD) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    return out + "\"";
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    // A partly written plain file would be a broken style file; anything else stays as it is.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
}

// Draws one frame into a new picture and hands it to the writer; a picture that cannot be made is
// left out, and so are the pictures of a chart kind without a renderer.
void drawFrame(FrameRenderer* renderer, int width, int height, double time, PictureWriter& writer,
               std::filesystem::path path) {
    if (!renderer) return;
    try {
        Bitmap picture(width, height);
        if (renderer->render(picture, width, height, time, /*preview=*/true)) return; // incomplete
        writer.write(std::move(picture), std::move(path));
    } catch (const std::exception&) {
    }
}

class Report {
public:
    explicit Report(std::ostream& out) : out_(out) {}
    // One line, flushed at once so that a long run shows its progress.
    void line(const std::string& text) { out_ << text << '\n' << std::flush; }

private:
    std::ostream& out_;
};

void styleFiles(const std::filesystem::path& folder, Report& report) {
    try {
        writeFile(folder / "vorlage_beispiel.json",
                  StyleCodec::encode(ChartStyle("Beispiel", ChartConfig())));
    } catch (const std::exception&) {
    }
    for (const ChartStyle& style : ChartStyle::builtIn()) {
        std::string data;
        try {
            data = StyleCodec::encode(style);
        } catch (const std::exception&) {
            continue;
        }
        writeFile(folder / ("vorlage_" + style.scheme.value_or(style.name) + ".json"), data);
        std::string scheme = "fehlt";
        try {
            ChartStyle decoded = StyleCodec::decode(data, "x.json");
            if (decoded.scheme) scheme = *decoded.scheme;
        } catch (const std::exception&) {
        }
        report.line("Vorlage " + style.name + ": Farbwelt nach Import " + scheme);
    }
}

void fontReport(Report& report) {
    report.line(std::string("Source Sans verfügbar: ") + (Fonts::isSourceSansAvailable() ? "true" : "false"));
    size_t families = 0;
    {
        std::lock_guard<std::mutex> hold(Fonts::lock());
        families = Fonts::loadCatalog().size();
    }
    report.line("Schriftfamilien verfügbar: " + std::to_string(families));
    for (const char* name : {"Georgia", "Helvetica Neue", "Avenir Next", "Futura", "Source Sans Pro"}) {
        std::optional<FontFamily> family = Fonts::family(name);
        std::string text;
        if (!family) {
            text = "nicht installiert";
        } else {
            for (FontWeight weight : {FontWeight::regular, FontWeight::semibold, FontWeight::bold}) {
                if (!text.empty()) text += " · ";
                std::optional<FontFace> face = Fonts::face(weight, family->faces);
                text += face ? face->styleName : "–";
            }
        }
        report.line(std::string("  ") + name + ": " + text);
    }
}

// The legend sizes of a pie's landscape layout: number size, number edge, the right end of the
// widest label line and every row's label size.
std::optional<std::string> legendSizes(const ChartConfig& config, const std::vector<ParsedSegment>& parsed) {
    ChartLayout layout = LayoutEngine::make(config, parsed, CanvasFormat::landscape);
    if (layout.rows.empty()) return std::nullopt;
    double labelRight = 0;
    bool anyLine = false;
    std::string sizes = "[";
    for (size_t i = 0; i < layout.rows.size(); ++i) {
        const LegendRow& row = layout.rows[i];
        const Font font = config.font(TextRole::labels, row.labelSize);
        for (const LabelLine& line : row.labelLines) {
            const double right = line.x + TextShaper::width(line.text, font);
            labelRight = anyLine ? std::max(labelRight, right) : right;
            anyLine = true;
        }
        if (i > 0) sizes += ", ";
        sizes += truncated(row.labelSize);
    }
    sizes += "]";
    return "Zahlengröße " + shortestDecimal(layout.numSize) + ", Zahlenkante " +
           truncated(layout.rows.front().numRight) + ", Label bis " + truncated(labelRight) +
           ", Labelgröße " + sizes;
}

void samplePictures(const std::filesystem::path& folder, Report& report) {
    // The pictures are drawn here, one renderer at a time, and encoded on the writer's threads.
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int encoders = std::clamp(processors - 1, 1, 4);
    PictureWriter writer(encoders, static_cast<std::size_t>(encoders));
    for (const Sample& sample : cases()) {
        const std::string& n = sample.name;
        const ChartConfig& d = sample.config;
        Validation v = d.validate();
        if (!v.parsed) {
            report.line(n + ": ungültig " + debugList(v.errors));
            continue;
        }
        if (!v.errors.empty()) report.line(n + ": Fehler " + debugList(v.errors));
        if (!v.notes.empty()) report.line(n + ": Hinweise " + debugList(v.notes));

        const double end = d.buildDuration + d.holdDuration;
        std::unique_ptr<FrameRenderer> landscape =
            ChartFactory::renderer(d, *v.parsed, CanvasFormat::landscape);
        for (double t : {0.9, 1.5, end})
            drawFrame(landscape.get(), 1920, 1080, t, writer, folder / (n + "_t" + oneDecimal(t) + ".png"));
        std::unique_ptr<FrameRenderer> portrait =
            ChartFactory::renderer(d, *v.parsed, CanvasFormat::portrait);
        drawFrame(portrait.get(), 1080, 1920, end, writer, folder / ("hoch_" + n + ".png"));

        if (d.kind == ChartKind::pie) {
            if (std::optional<std::string> sizes = legendSizes(d, *v.parsed)) report.line(n + ": " + *sizes);
        }
    }
    // Every picture is on disk before the videos take the processors.
    writer.wait();
}

struct VideoCase {
    std::string name;
    ChartConfig config;
    ExportSettings settings;
    CanvasFormat format;
};

std::vector<VideoCase> videoCases() {
    const std::vector<Sample> samples = cases();
    auto at = [&](size_t position) -> const ChartConfig* {
        return position < samples.size() ? &samples[position].config : nullptr;
    };
    auto endingWith = [&](std::string_view suffix) -> const ChartConfig* {
        for (const Sample& s : samples)
            if (s.name.ends_with(suffix)) return &s.config;
        return nullptr;
    };
    struct Row {
        const char* name;
        const ChartConfig* config;
        ExportCodec codec;
        ExportResolution resolution;
        FrameRate rate;
        CanvasFormat format;
    };
    using C = ExportCodec;
    using R = ExportResolution;
    using F = FrameRate;
    const CanvasFormat wide = CanvasFormat::landscape, tall = CanvasFormat::portrait;
    const Row rows[] = {
        {"v_h264", at(0), C::h264, R::hd1080, F::fps25, wide},
        {"v_prores4444_alpha", at(6), C::prores4444, R::hd1080, F::fps25, wide},
        {"v_prores422hq", at(3), C::prores422HQ, R::hd720, F::fps2997, wide},
        {"v_hevc_4k50", at(1), C::hevc, R::uhd2160, F::fps50, wide},
        {"v_balken_h264", endingWith("balken_texte"), C::h264, R::hd1080, F::fps25, wide},
        {"v_saeulen_prores4444_alpha", endingWith("saeulen_zehn"), C::prores4444, R::hd1080, F::fps25, wide},
        {"v_ring_h264", endingWith("ring_zehn"), C::h264, R::hd1080, F::fps25, wide},
        {"v_flaeche_prores4444_alpha", endingWith("flaeche_ohne_punkte_transparent"), C::prores4444,
         R::hd1080, F::fps25, wide},
        {"v_hoch_torte_h264", at(1), C::h264, R::hd1080, F::fps25, tall},
        {"v_hoch_balken_prores4444_alpha", endingWith("balken_texte"), C::prores4444, R::hd1080, F::fps25,
         tall},
        {"v_hoch_linie_hevc_4k50", endingWith("linie_texte"), C::hevc, R::uhd2160, F::fps50, tall},
    };
    std::vector<VideoCase> out;
    for (const Row& row : rows) {
        if (!row.config) continue;
        out.push_back({row.name, *row.config,
                       ExportSettings{row.codec, row.resolution, row.rate, AlphaMode::straight}, row.format});
    }
    return out;
}

void videos(const std::filesystem::path& folder, Report& report) {
    for (const VideoCase& video : videoCases()) {
        Validation v = video.config.validate();
        if (!v.parsed) continue;
        const auto path = folder / (video.name + (isProRes(video.settings.codec) ? ".mov" : ".mp4"));
        const auto started = std::chrono::steady_clock::now();
        try {
            VideoExporter::exportVideo(
                video.config, *v.parsed, video.settings, video.format, path, [](double) {},
                [] { return false; });
        } catch (const ExportError& error) {
            report.line(video.name + ": FEHLER " + error.errorDescription());
            continue;
        } catch (const std::filesystem::filesystem_error&) {
            report.line(video.name + ": FEHLER Die vorhandene Datei „" + path.filename().string() +
                        "“ konnte nicht ersetzt werden.");
            continue;
        } catch (const std::exception& error) {
            report.line(video.name + ": FEHLER " + error.what());
            continue;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        report.line(video.name + ": OK in " + oneDecimal(elapsed.count()) + " s");
    }
}

} // namespace

std::string debugList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += debugQuoted(texts[i]);
    }
    return out + "]";
}

BatchMode batchMode(const std::vector<std::string>& arguments) {
    if (auto i = find(arguments, "--icon"); i && *i + 1 < arguments.size())
        return {BatchMode::Kind::iconSet, folderArgument(arguments[*i + 1]), std::nullopt};
    if (auto i = find(arguments, "--dmg-background"); i && *i + 1 < arguments.size()) {
        std::optional<std::string> label;
        if (*i + 2 < arguments.size()) label = arguments[*i + 2];
        return {BatchMode::Kind::dmgBackground, folderArgument(arguments[*i + 1]), label};
    }
    if (auto i = find(arguments, "--selftest")) {
        std::filesystem::path folder = *i + 1 < arguments.size() ? folderArgument(arguments[*i + 1]) : ".";
        return {BatchMode::Kind::selfTest, folder, std::nullopt};
    }
    return {};
}

void runIfRequested(const std::vector<std::string>& arguments) {
    BatchMode mode = batchMode(arguments);
    switch (mode.kind) {
    case BatchMode::Kind::none:
        return;
    case BatchMode::Kind::iconSet:
        writeIconSet(mode.folder);
        break;
    case BatchMode::Kind::dmgBackground: {
        std::string label = mode.versionLabel
                                ? *mode.versionLabel
                                : AppInfo::info("KVVersionLabel").value_or("Entwicklungsversion");
        DMGBackground::write(mode.folder, label);
        break;
    }
    case BatchMode::Kind::selfTest: {
        std::error_code ignored;
        std::filesystem::create_directories(mode.folder, ignored);
        run(mode.folder);
        break;
    }
    }
    std::cout.flush();
    std::exit(0);
}

void runIfRequested(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    runIfRequested(arguments);
}

void run(const std::filesystem::path& folder, std::ostream& out) {
    Report report(out);
    styleFiles(folder, report);
    fontReport(report);
    samplePictures(folder, report);
    videos(folder, report);
}

void run(const std::filesystem::path& folder) {
    run(folder, std::cout);
}

} // namespace kelvaron::SelfTest
