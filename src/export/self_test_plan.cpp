// The self-test's budgets, from measurements of its jobs on this kind of machine (see each figure).
#include "export/self_test_plan.h"

#include "export/video_writer.h"

#include <algorithm>

namespace kelvaron::SelfTest {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// What the jobs may hold together, above the process's own fonts and caches (about 100 MiB): the run
// stays under 2.5 GB even when every job takes what it was measured to take, with room for the
// memory the allocator keeps back.
constexpr std::uint64_t kMemory = 1900 * kMiB;

} // namespace

JobPlan::JobPlan(int processors) : processors_(std::max(1, processors)) {
    budget = {processors_, kMemory};
    // One renderer, its layers and one picture at a time. Measured over all samples: 72 MiB for the
    // process with one job at a time, 320 MiB with fifteen, so about 18 MiB a job; the budget leaves
    // room for the largest layers.
    picture = {1, 100 * kMiB};
}

ClipPlan JobPlan::clip(const ExportSettings& settings, CanvasFormat format) const {
    const FrameSize size = frameSize(settings.resolution, format);
    // A 2160p clip keeps about half the processors busy with the exporter's own thread counts (HEVC
    // at 50 fps on 15 processors: 79 to 85 s of processor time in 8 to 12 s) and holds 1.1 to 1.2 GiB,
    // so two never run at once. It keeps its thread counts: it decides how long the run takes.
    const int lead = std::clamp(processors_ / 2 + 1, 1, processors_);
    if (largeFrame(size.width, size.height)) return {{}, {lead, 1200 * kMiB}, true};

    // The others fill what a lead clip leaves: two at a time, each with one drawing worker and a few
    // encoder threads. Measured at 1080p, 125 frames: 5 to 7 s of processor time with 2 to 6 encoder
    // threads alike, but more threads hold more (H.264: 335 MiB with 2, 360 MiB with 3, 420 MiB with
    // 6; ProRes 4444 about 190 MiB; each with about 100 MiB of the process's own).
    const int threads = std::clamp((processors_ - lead) / 2, 1, 3);
    VideoExporter::Options options;
    options.workers = 1;
    options.encoderThreads = threads;
    const std::uint64_t memory = isProRes(settings.codec) ? 150 * kMiB : 300 * kMiB;
    return {options, {threads, memory}, false};
}

} // namespace kelvaron::SelfTest
