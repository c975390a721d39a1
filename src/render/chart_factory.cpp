// ChartFactory: the layout engine and renderer class of each chart kind.
#include "render/chart_factory.h"

#include "render/chart_renderer.h"
#include "render/pie_layout.h"

namespace kelvaron::ChartFactory {

std::unique_ptr<FrameRenderer> renderer(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                                        CanvasFormat format) {
    switch (config.kind) {
    case ChartKind::pie:
    case ChartKind::donut:
        return std::make_unique<ChartRenderer>(config, format, LayoutEngine::make(config, parsed, format));
    case ChartKind::bar:
    case ChartKind::column:
        // The bar and column renderer is added with its layout engine.
        return nullptr;
    case ChartKind::line:
    case ChartKind::area:
        // The line and area renderer is added with its layout engine.
        return nullptr;
    }
    return nullptr;
}

} // namespace kelvaron::ChartFactory
