// VideoExporter::exportVideo for a chart document: the renderers come from the chart factory.
#include "export/video_exporter.h"
#include "render/chart_factory.h"

namespace kelvaron::VideoExporter {

// Reduces the document to its duration and whether its background is transparent, then passes both
// with a renderer-making callback to the other overload, which runs the export.
void exportVideo(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                 const ExportSettings& settings, CanvasFormat format, const std::filesystem::path& to,
                 const Progress& progress, const IsCancelled& isCancelled, const Options& options) {
    const Animation animation{config.totalDuration(), config.background == BackgroundMode::transparent};
    // Capturing by reference is enough because the export is synchronous: `config` and `parsed`
    // outlive every call of the lambda, one per worker.
    exportVideo([&] { return ChartFactory::renderer(config, parsed, format); }, animation, settings, format,
                to, progress, isCancelled, options);
}

} // namespace kelvaron::VideoExporter
