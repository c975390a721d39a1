// The window started as a user would start it, on Qt's offscreen platform: opened on a kind and
// format with the export sheet, captured by "--snapshot", ended with status 0.
#include "program_runner.h"
#include "support/png_file.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

TEST(WindowSnapshot, WritesTheWindowAndItsSheetThenEnds) {
    auto folder = freshFolder("window_snapshot");
    const std::string environment =
        "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + shellQuoted((folder / "config").string());
    ProgramRun run = runProgram(
        {"--open", "bar", "--format", "portrait", "--show-export", "--snapshot", (folder / "s.png").string()},
        folder, programPath(), environment);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "s.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "s.sheet1.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "s.sheet2.png"));

    // The first picture is the whole window: 1400 points wide, the 840-point content under its menu bar.
    const auto window = readPng(folder / "s.png");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, 1400);
    EXPECT_GT(window->height, 840);
    EXPECT_LT(window->height, 900);
    const auto sheet = readPng(folder / "s.sheet1.png");
    ASSERT_TRUE(sheet);
    EXPECT_LT(sheet->width, window->width);
}
