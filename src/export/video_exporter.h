// VideoExporter: writes the animation of one chart document as a video file, drawing the frames on
// a small pool of workers (one renderer each) and appending them to the video writer in frame order.
#pragma once

#include "export/export_settings.h"
#include "export/video_writer.h"
#include "model/chart_config.h"
#include "model/validation.h"
#include "render/frame_renderer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvaron::VideoExporter {

using RendererMaker = std::function<std::unique_ptr<FrameRenderer>()>;
using Progress = std::function<void(double fraction)>;
using IsCancelled = std::function<bool()>;

// What the exporter itself reads of a document; the renderers read the rest.
struct Animation {
    double duration = 5.0; // seconds: the document's totalDuration()
    bool transparent = false;
    bool operator==(const Animation&) const = default;
};

struct Options {
    // Workers to use; none means the rule of workerCount() on this machine's processors.
    std::optional<int> workers;
    // Encoder threads; none leaves them to the video writer (encoderThreadCount() for the active
    // processors). The export benchmark measures other counts through this.
    std::optional<int> encoderThreads;
};

// The drawing workers of an export in `codec` at frames of `size`: for H.264 and HEVC 1 for one
// processor or fewer, else half the processors (rounded down), at most 4, and at most 2 for frames
// above 2560 × 1440; for ProRes, whose encoding takes about three times the drawing's processor
// time, a quarter of the processors (rounded to the nearest), 1 to 4.
int workerCount(int activeProcessors, ExportCodec codec, FrameSize size);

// Writes the document's animation (its totalDuration) to `to`, replacing a file or link there
// only once the new clip is complete (VideoWriter).
// Synchronous; returns when the file is complete. The renderers come from
// ChartFactory::renderer(config, parsed, format), one per worker (video_exporter_chart.cpp). `options`
// sets the thread counts of a clip that shares the processors with others (the self-test).
//
// Threads: `progress` and `isCancelled` are called on the calling thread only. `isCancelled` is
// asked before every batch of frames is drawn, the first one included; `progress` is called in
// frame order after each frame the encoder accepted, with (frame + 1) ÷ total, the last call 1.0.
// Frames are drawn and converted on the workers; at most two batches (2 × workers frames) exist.
//
// Throws ExportError: setup (a transparent background with another codec than ProRes 4444, an
// invalid duration, a renderer that cannot be made, a folder, pipe or device at the destination, a
// file or track that cannot be created), failed (also for a frame the renderer could not draw
// completely) or cancelled. In every case the destination is left
// as it was (an older file stays) and no partial file remains.
void exportVideo(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                 const ExportSettings& settings, CanvasFormat format, const std::filesystem::path& to,
                 const Progress& progress, const IsCancelled& isCancelled, const Options& options = {});

// The same with the renderers made by `makeRenderer` (called once per worker on the calling
// thread, before the first frame; each renderer is then used by its worker alone).
void exportVideo(const RendererMaker& makeRenderer, const Animation& animation,
                 const ExportSettings& settings, CanvasFormat format, const std::filesystem::path& to,
                 const Progress& progress, const IsCancelled& isCancelled, const Options& options = {});

} // namespace kelvaron::VideoExporter
