// The self-test run: style files, font report, sample pictures with the pie legend report, and the
// eleven videos; every file it could not write is named with its reason.
#include "export/self_test.h"

#include "export/batch_files.h"
#include "export/encoder_policy.h"
#include "export/export_error.h"
#include "export/export_settings.h"
#include "export/job_scheduler.h"
#include "export/self_test_cases.h"
#include "export/self_test_plan.h"
#include "export/video_exporter.h"
#include "model/chart_style.h"
#include "model/german_reason.h"
#include "model/style_file.h"
#include "model/validation.h"
#include "model/visible_text.h"
#include "render/base_renderer.h"
#include "render/bitmap.h"
#include "render/chart_factory.h"
#include "render/fonts.h"
#include "render/pie_layout.h"
#include "render/text_shaper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace kelvaron::SelfTest {

namespace {

// Fixed one-decimal text with a point, as the file names and timings use it.
std::string oneDecimal(double value) {
    // snprintf writes at most 64 bytes with the closing zero, so an enormous value is cut short
    // and cannot overrun the buffer. The sign before the decimal is the C locale's, a point unless
    // setlocale has changed it.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// Whole-number part, cut toward zero.
std::string truncated(double value) {
    return std::to_string(static_cast<long long>(value));
}

class Report {
public:
    explicit Report(std::ostream& out) : out_(out) {}
    // One line, flushed at once so that a long run shows its progress.
    void line(const std::string& text) { out_ << text << '\n' << std::flush; }

private:
    std::ostream& out_;
};

// What one run writes into: the folder, why it could not be made (then no file is tried), and the
// files that are missing.
struct Output {
    std::filesystem::path folder;
    std::optional<std::string> folderProblem;
    MissingFiles missing;

    // A failure is recorded and not returned, so callers go on with the next file. With no folder
    // each file gets a copy of the folder's reason and nothing is tried on disk.
    void writeData(const std::filesystem::path& file, std::string_view bytes) {
        if (folderProblem) {
            missing.push_back({file, *folderProblem});
        } else if (std::optional<MissingFile> failed = writeBatchFile(file, bytes)) {
            missing.push_back(std::move(*failed));
        }
    }
};

// Draws one frame into a new picture and writes it; a picture that cannot be drawn or written is
// missing, and so are the pictures of a chart kind without a renderer.
void drawFrame(FrameRenderer* renderer, int width, int height, double time, std::filesystem::path path,
               const std::optional<std::string>& folderProblem, MissingFiles& missing) {
    if (folderProblem) {
        missing.push_back({std::move(path), *folderProblem});
        return;
    }
    if (!renderer) {
        missing.push_back({std::move(path), "für diese Diagrammart gibt es keine Darstellung"});
        return;
    }
    try {
        Bitmap picture(width, height);
        if (std::optional<RenderFailure> failure = renderer->render(picture, width, height, time, true)) {
            missing.push_back({std::move(path), failure->reason});
            return;
        }
        if (std::optional<MissingFile> failed = writePicture(picture, path))
            missing.push_back(std::move(*failed));
    } catch (const std::bad_alloc&) {
        missing.push_back({std::move(path), "nicht genug Arbeitsspeicher"});
    } catch (const std::exception& error) {
        missing.push_back({std::move(path), germanReason(error)});
    }
}

void styleFiles(Output& output, Report& report) {
    const std::filesystem::path example = output.folder / "vorlage_beispiel.json";
    try {
        output.writeData(example, StyleCodec::encode(ChartStyle("Beispiel", ChartConfig())));
    } catch (const std::exception& error) {
        output.missing.push_back({example, germanReason(error)});
    }
    for (const ChartStyle& style : ChartStyle::builtIn()) {
        const std::filesystem::path file =
            output.folder / ("vorlage_" + style.scheme.value_or(style.name) + ".json");
        std::string data;
        try {
            data = StyleCodec::encode(style);
        } catch (const std::exception& error) {
            output.missing.push_back({file, germanReason(error)});
            continue;
        }
        output.writeData(file, data);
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
            // An installed family gets three entries in this fixed order, with a dash for a weight
            // that has no face, so the place of an entry tells its weight: "Regular · – · Bold"
            // lacks the semibold.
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
    // A layout without legend rows gives no line in the report. The check also protects front()
    // below, which needs at least one row.
    if (layout.rows.empty()) return std::nullopt;
    double labelRight = 0;
    // Lets the first line's end be taken as it is, so the starting 0 does not count as a measured
    // end. Without a single label line the result stays 0.
    bool anyLine = false;
    std::string sizes = "[";
    for (size_t i = 0; i < layout.rows.size(); ++i) {
        const LegendRow& row = layout.rows[i];
        const Font font = config.font(TextRole::labels, row.labelSize);
        for (const LabelLine& line : row.labelLines) {
            // With line starts at 700 and 720 and widths of 230.6 and 180.2, the ends are 930.6
            // and 900.2, and the report says 930.
            const double right = line.x + TextShaper::width(line.text, font);
            labelRight = anyLine ? std::max(labelRight, right) : right;
            anyLine = true;
        }
        if (i > 0) sizes += ", ";
        sizes += truncated(row.labelSize);
    }
    sizes += "]";
    // The number size keeps its decimals while edges and label sizes are cut: label sizes 40 and
    // 36.5 show as [40, 36]. The number edge is read from the first row alone.
    return "Zahlengröße " + shortestDecimal(layout.numSize) + ", Zahlenkante " +
           truncated(layout.rows.front().numRight) + ", Label bis " + truncated(labelRight) +
           ", Labelgröße " + sizes;
}

// What one sample adds to the run: its report lines and the pictures it could not write.
struct SampleResult {
    std::vector<std::string> lines;
    MissingFiles missing;
};

SampleResult samplePictures(const Sample& sample, const std::filesystem::path& folder,
                            const std::optional<std::string>& folderProblem) {
    SampleResult result;
    const std::string& n = sample.name;
    const ChartConfig& d = sample.config;
    Validation v = d.validate();
    if (!v.parsed) {
        result.lines.push_back(n + ": ungültig " + debugList(v.errors));
        return result;
    }
    if (!v.errors.empty()) result.lines.push_back(n + ": Fehler " + debugList(v.errors));
    if (!v.notes.empty()) result.lines.push_back(n + ": Hinweise " + debugList(v.notes));

    const double end = d.totalDuration();
    std::unique_ptr<FrameRenderer> landscape = ChartFactory::renderer(d, *v.parsed, CanvasFormat::landscape);
    for (double t : {0.9, 1.5, end})
        drawFrame(landscape.get(), 1920, 1080, t, folder / (n + "_t" + oneDecimal(t) + ".png"), folderProblem,
                  result.missing);
    landscape.reset();
    std::unique_ptr<FrameRenderer> portrait = ChartFactory::renderer(d, *v.parsed, CanvasFormat::portrait);
    drawFrame(portrait.get(), 1080, 1920, end, folder / ("hoch_" + n + ".png"), folderProblem,
              result.missing);
    portrait.reset();

    if (d.kind == ChartKind::pie) {
        if (std::optional<std::string> sizes = legendSizes(d, *v.parsed))
            result.lines.push_back(n + ": " + *sizes);
    }
    return result;
}

// Every sample's pictures, a job per sample on as many processors as there are; the report lines
// and the missing pictures follow the samples' order. The videos come only after every picture is
// on disk, so that on a disk that fills up the pictures are written first, as they always were.
void samplePictures(Output& output, Report& report, const JobPlan& plan) {
    const std::vector<Sample> samples = cases();
    std::vector<SampleResult> results(samples.size());
    std::vector<JobScheduler::Job> jobs;
    for (size_t i = 0; i < samples.size(); ++i) {
        jobs.push_back({plan.picture, [&, i] {
                            results[i] = samplePictures(samples[i], output.folder, output.folderProblem);
                        }});
    }
    JobScheduler::run(std::move(jobs), {}, plan.budget, [&](size_t i) {
        for (const std::string& line : results[i].lines) report.line(line);
        for (MissingFile& missing : results[i].missing) output.missing.push_back(std::move(missing));
    });
}

// Holds a copy of the configuration, because the sample list it comes from ends with videoCases().
struct VideoCase {
    std::string name;
    ChartConfig config;
    ExportSettings settings;
    CanvasFormat format;
};

std::vector<VideoCase> videoCases() {
    const std::vector<Sample> samples = cases();
    // Positions count in the order of cases(): 0, 1, 3 and 6 are 01_standard, 02_zehn_segmente,
    // 04_kontur_schatten and 07_transparent. They hold on each machine because the font samples,
    // which may be left out, come later. A new sample before these would shift them.
    auto at = [&](size_t position) -> const ChartConfig* {
        return position < samples.size() ? &samples[position].config : nullptr;
    };
    // Samples after the font samples have no fixed position, so they are found by the end of their
    // name; the first match wins. "balken_texte" finds 21_balken_texte. Renaming a sample there
    // drops its video here without a message.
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

// Lowers the priority of the calling thread, and with it that of the threads it starts (Linux gives
// every thread a nice value of its own, which the threads it creates inherit), so that a clip beside
// a lead clip takes the processors the lead clip leaves rather than those it could use. A priority
// that cannot be lowered stays as it is.
void yieldToLeadClips() {
    constexpr int kSteps = 5;
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(nice + kSteps, 19));
}

// What one video adds to the run: its report line and, when it failed, the missing clip.
struct VideoResult {
    std::string line;
    std::optional<MissingFile> missing;
};

VideoResult exportCase(const VideoCase& video, const std::vector<ParsedSegment>& parsed,
                       const std::filesystem::path& path, const std::optional<std::string>& folderProblem,
                       const VideoExporter::Options& options) {
    const auto started = std::chrono::steady_clock::now();
    try {
        // Without its folder no clip can be created; the export would only name a missing path.
        if (folderProblem)
            throw ExportError::setup("Datei kann nicht angelegt werden (" + *folderProblem + ")");
        VideoExporter::exportVideo(
            video.config, parsed, video.settings, video.format, path, [](double) {}, [] { return false; },
            options);
    } catch (const ExportError& error) {
        return {video.name + ": FEHLER " + error.errorDescription(),
                MissingFile{path, error.errorDescription()}};
    } catch (const std::exception& error) {
        return {video.name + ": FEHLER " + germanReason(error), MissingFile{path, germanReason(error)}};
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    return {video.name + ": OK in " + oneDecimal(elapsed.count()) + " s", std::nullopt};
}

// The videos side by side: the clips of large frames first (they take longest and leave processors
// idle), the others beside them; the report names them in their fixed order, each with the seconds
// its own export took.
void videos(Output& output, Report& report, const JobPlan& plan) {
    struct Planned {
        VideoCase video;
        std::vector<ParsedSegment> parsed;
        std::filesystem::path path;
        ClipPlan clip;
        VideoResult result;
    };
    std::vector<Planned> planned;
    for (VideoCase& video : videoCases()) {
        Validation v = video.config.validate();
        if (!v.parsed) continue;
        const auto path = output.folder / (video.name + (isProRes(video.settings.codec) ? ".mov" : ".mp4"));
        const ClipPlan clip = plan.clip(video.settings, video.format);
        planned.push_back({std::move(video), std::move(*v.parsed), path, clip, {}});
    }
    std::vector<JobScheduler::Job> jobs;
    std::vector<size_t> leadsFirst;
    const std::thread::id caller = std::this_thread::get_id();
    for (size_t i = 0; i < planned.size(); ++i) {
        jobs.push_back({planned[i].clip.cost, [&, i] {
                            Planned& p = planned[i];
                            // Never the calling thread's, which could not get its priority back.
                            if (!p.clip.lead && std::this_thread::get_id() != caller) yieldToLeadClips();
                            p.result =
                                exportCase(p.video, p.parsed, p.path, output.folderProblem, p.clip.options);
                        }});
        if (planned[i].clip.lead) leadsFirst.push_back(i);
    }
    for (size_t i = 0; i < planned.size(); ++i)
        if (!planned[i].clip.lead) leadsFirst.push_back(i);
    JobScheduler::run(std::move(jobs), leadsFirst, plan.budget, [&](size_t i) {
        report.line(planned[i].result.line);
        if (planned[i].result.missing) output.missing.push_back(std::move(*planned[i].result.missing));
    });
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

MissingFiles run(const std::filesystem::path& folder, std::ostream& out) {
    Report report(out);
    Output output{folder, makeFolder(folder), {}};
    styleFiles(output, report);
    fontReport(report);
    const JobPlan plan(activeProcessorCount());
    samplePictures(output, report, plan);
    videos(output, report, plan);
    return std::move(output.missing);
}

} // namespace kelvaron::SelfTest
