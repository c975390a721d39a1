// The self-test's budgets on machines of 1 to 64 processors: a lead clip never has a second one
// beside it (two 2160p clips would take the memory of the whole run), the other clips fit beside it
// where there are processors to spare, and every job gets at least one thread and one processor.
#include "export/self_test_plan.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::SelfTest;

namespace {

bool fitTogether(const JobScheduler::Cost& a, const JobScheduler::Cost& b, const JobScheduler::Cost& budget) {
    return a.processors + b.processors <= budget.processors && a.memory + b.memory <= budget.memory;
}

} // namespace

TEST(SelfTestPlan, LeadClipsAloneOthersBeside) {
    const ExportSettings lead{ExportCodec::hevc, ExportResolution::uhd2160, FrameRate::fps50,
                              AlphaMode::straight};
    const ExportSettings others[] = {
        {ExportCodec::h264, ExportResolution::hd1080, FrameRate::fps25, AlphaMode::straight},
        {ExportCodec::prores4444, ExportResolution::hd1080, FrameRate::fps25, AlphaMode::straight},
        {ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps2997, AlphaMode::straight},
    };
    for (int processors = 1; processors <= 64; ++processors) {
        SCOPED_TRACE(processors);
        const JobPlan plan(processors);
        EXPECT_EQ(plan.budget.processors, processors);
        for (CanvasFormat format : {CanvasFormat::landscape, CanvasFormat::portrait}) {
            const ClipPlan big = plan.clip(lead, format);
            EXPECT_TRUE(big.lead);
            EXPECT_FALSE(big.options.workers || big.options.encoderThreads);
            // Neither in processors nor, on a machine with more of them, in memory.
            EXPECT_FALSE(fitTogether(big.cost, big.cost, plan.budget));
            EXPECT_GT(2 * big.cost.memory, plan.budget.memory);
            EXPECT_GE(big.cost.processors, 1);
            for (const ExportSettings& settings : others) {
                const ClipPlan small = plan.clip(settings, format);
                EXPECT_FALSE(small.lead);
                EXPECT_GE(small.cost.processors, 1);
                EXPECT_GE(small.options.workers.value_or(0), 1);
                EXPECT_GE(small.options.encoderThreads.value_or(0), 1);
                if (processors >= 4) {
                    EXPECT_TRUE(fitTogether(big.cost, small.cost, plan.budget));
                }
            }
        }
        EXPECT_TRUE(fitTogether(plan.picture, plan.picture, plan.budget) || processors == 1);
    }
}
