// ChartFactory: the renderer of a validated document's chart kind, with its layout computed once.
#pragma once

#include "model/chart_config.h"
#include "model/validation.h"
#include "render/frame_renderer.h"
#include "render/renderer_cache.h"

#include <memory>
#include <vector>

namespace kelvaron::ChartFactory {

// pie, donut → ChartRenderer; bar, column → BarRenderer; line, area → LineRenderer. Each call makes
// a new renderer; with `cache` it shares what the renderers before it kept (RendererCache: the
// owner of the preview hands its one cache to each renderer it replaces the last by), otherwise its
// caches start empty. Never fails; `parsed` are the rows validation produced.
std::unique_ptr<FrameRenderer> renderer(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                                        CanvasFormat format, std::shared_ptr<RendererCache> cache = nullptr);

} // namespace kelvaron::ChartFactory
