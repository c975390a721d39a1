// The self-test's budgets of processors and memory for its jobs (the figures behind them are in the
// README).
#include "export/self_test_plan.h"

#include "export/encoder_policy.h"
#include "export/video_writer.h"

#include <algorithm>

namespace kelvaron::SelfTest {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// What the jobs may hold together, above the process's own fonts and caches: the run stays under
// 2.5 GB even when every job takes what it takes at most, with room for what the allocator keeps
// back (figures in the README).
constexpr std::uint64_t kMemory = 1900 * kMiB;

} // namespace

JobPlan::JobPlan(int processors) : processors_(std::max(1, processors)) {
    budget = {processors_, kMemory};
    // One renderer, its layers and one picture at a time; the budget leaves room for the largest
    // layers.
    picture = {1, 100 * kMiB};
}

ClipPlan JobPlan::clip(const ExportSettings& settings, CanvasFormat format) const {
    const FrameSize size = frameSize(settings.resolution, format);
    // A 2160p clip keeps about half the processors busy with the exporter's own thread counts and
    // holds over a gigabyte, so two never run at once. It keeps its thread counts: it decides how
    // long the run takes.
    const int lead = std::clamp(processors_ / 2 + 1, 1, processors_);
    if (largeFrame(size.width, size.height)) return {{}, {lead, 1200 * kMiB}, true};

    // The others fill what a lead clip leaves: two at a time, each with one drawing worker and a few
    // encoder threads, as more threads take no less processor time but hold more memory.
    const int threads = std::clamp((processors_ - lead) / 2, 1, 3);
    VideoExporter::Options options;
    options.workers = 1;
    options.encoderThreads = threads;
    const std::uint64_t memory = isProRes(settings.codec) ? 150 * kMiB : 300 * kMiB;
    return {options, {threads, memory}, false};
}

} // namespace kelvaron::SelfTest
