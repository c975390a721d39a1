// The choice of a batch mode from the command line, in-process for every precedence rule and as
// a process for what the program does when no batch mode applies.
#include "export/self_test.h"
#include "program_runner.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;
using Kind = SelfTest::BatchMode::Kind;

namespace {

struct Choice {
    std::vector<std::string> arguments; // after the program path
    Kind kind;
    std::string folder;
    std::optional<std::string> label;
};

} // namespace

TEST(BatchMode, FirstModeWithItsArgumentWinsInPassOrder) {
    const Choice choices[] = {
        {{}, Kind::none, "", {}},
        {{"--open", "bar"}, Kind::none, "", {}},
        // A flag without its required argument goes on to the next pass.
        {{"--icon"}, Kind::none, "", {}},
        {{"--dmg-background"}, Kind::none, "", {}},
        {{"--dmg-background", "--icon"}, Kind::dmgBackground, "--icon", {}},
        {{"--icon", "out"}, Kind::iconSet, "out", {}},
        // The icon pass comes first, wherever the flags stand.
        {{"--selftest", "s", "--icon", "i"}, Kind::iconSet, "i", {}},
        {{"--dmg-background", "d", "--icon", "i"}, Kind::iconSet, "i", {}},
        {{"--selftest", "s", "--dmg-background", "d"}, Kind::dmgBackground, "d", {}},
        // Only the first occurrence of a flag counts.
        {{"--icon", "a", "--icon", "b"}, Kind::iconSet, "a", {}},
        {{"--icon", "--icon", "b"}, Kind::iconSet, "--icon", {}},
        {{"--selftest", "--icon"}, Kind::selfTest, "--icon", {}},
        {{"--dmg-background", "d"}, Kind::dmgBackground, "d", {}},
        {{"--dmg-background", "d", "Beta 2"}, Kind::dmgBackground, "d", "Beta 2"},
        {{"--dmg-background", "d", ""}, Kind::dmgBackground, "d", ""},
        {{"--dmg-background", "d", "--selftest"}, Kind::dmgBackground, "d", "--selftest"},
        {{"--dmg-background", "d", "--icon"}, Kind::dmgBackground, "d", "--icon"},
        // The self-test runs once its flag is there, into the current folder without an argument,
        // and takes the next argument as its folder whatever it looks like.
        {{"--selftest"}, Kind::selfTest, ".", {}},
        {{"--icon", "--selftest"}, Kind::iconSet, "--selftest", {}},
        {{"--selftest", "--dmg-background"}, Kind::selfTest, "--dmg-background", {}},
        {{"--selftest", "a", "b"}, Kind::selfTest, "a", {}},
        {{"--self-test", "x", "-icon", "y"}, Kind::none, "", {}},
        // An empty folder argument is the current folder.
        {{"--icon", ""}, Kind::iconSet, ".", {}},
    };
    for (const Choice& c : choices) {
        std::vector<std::string> arguments = {"/usr/bin/kelvaron"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SelfTest::BatchMode mode = SelfTest::batchMode(arguments);
        std::string shown;
        for (const auto& a : c.arguments) shown += " [" + a + "]";
        EXPECT_EQ(mode.kind, c.kind) << shown;
        if (c.kind != Kind::none) {
            EXPECT_EQ(mode.folder, std::filesystem::path(c.folder)) << shown;
        }
        EXPECT_EQ(mode.versionLabel, c.label) << shown;
    }
}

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
