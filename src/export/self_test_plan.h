// How the self-test shares the machine between its jobs: the processors and memory they may take
// together, what the pictures of one sample take, and how each clip runs and what it takes.
#pragma once

#include "export/export_settings.h"
#include "export/job_scheduler.h"
#include "export/video_exporter.h"

namespace kelvaron::SelfTest {

struct ClipPlan {
    // Thread counts of the export; none where the exporter's own choice for the machine stands.
    VideoExporter::Options options;
    JobScheduler::Cost cost;
    // A clip of large frames: it takes longest, so it starts before every other clip.
    bool lead = false;
};

class JobPlan {
public:
    // The plan for a process that may run on `processors` processors (at least 1).
    explicit JobPlan(int processors);

    // What all running jobs may take together.
    JobScheduler::Cost budget;
    // The pictures of one sample, drawn and written one after the other on the job's thread.
    JobScheduler::Cost picture;
    ClipPlan clip(const ExportSettings& settings, CanvasFormat format) const;

private:
    int processors_;
};

} // namespace kelvaron::SelfTest
