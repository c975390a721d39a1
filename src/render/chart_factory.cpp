// ChartFactory: the layout engine and renderer class of each chart kind.
#include "render/chart_factory.h"

#include "render/bar_layout.h"
#include "render/bar_renderer.h"
#include "render/chart_renderer.h"
#include "render/line_renderer.h"
#include "render/pie_layout.h"

namespace kelvaron::ChartFactory {

// Computes the layout for the configured kind and hands it by value to the matching renderer, so
// drawing a frame needs no further layout pass. Exactly one return runs per call, which is why
// each branch can move `cache`; a null one is passed on unchanged.
std::unique_ptr<FrameRenderer> renderer(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                                        CanvasFormat format, std::shared_ptr<RendererCache> cache) {
    switch (config.kind) {
    case ChartKind::pie:
    case ChartKind::donut:
        return std::make_unique<ChartRenderer>(config, format, LayoutEngine::make(config, parsed, format),
                                               std::move(cache));
    case ChartKind::bar:
    case ChartKind::column:
        return std::make_unique<BarRenderer>(config, format, BarLayoutEngine::make(config, parsed, format),
                                             std::move(cache));
    // These two leave the switch for the shared return below, so a kind value outside the
    // enumerators also ends up with a line renderer.
    case ChartKind::line:
    case ChartKind::area:
        break;
    }
    // Line and area, and every kind not named above.
    return std::make_unique<LineRenderer>(config, format, LineLayoutEngine::make(config, parsed, format),
                                          std::move(cache));
}

} // namespace kelvaron::ChartFactory
