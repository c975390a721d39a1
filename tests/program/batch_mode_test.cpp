// What the program does when no batch mode applies.
#include "program_runner.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

TEST(BatchMode, WithoutABatchModeTheProgramSaysTheWindowIsMissingAndFails) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"--icon"}, {"--dmg-background"}, {"--open", "pie", "--format", "portrait"}}) {
        auto folder = freshFolder("no_batch_mode");
        ProgramRun run = runProgram(arguments, folder);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Das Programmfenster ist in dieser Version nicht verfügbar; verwenden Sie "
                           "--selftest, --icon oder --dmg-background.\n");
        EXPECT_TRUE(fileNames(folder).empty());
    }
}

TEST(BatchMode, IconPassWinsOverAnEarlierSelfTestFlag) {
    auto folder = freshFolder("icon_first");
    ProgramRun run = runProgram({"--selftest", "report", "--icon", "icons"}, folder);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"icons"});
    EXPECT_EQ(fileNames(folder / "icons").size(), 10u);
}
