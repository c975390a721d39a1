// The choice of a batch mode from the command line, for every precedence rule.
#include "app/batch_modes.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using Kind = BatchModes::BatchMode::Kind;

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
        BatchModes::BatchMode mode = BatchModes::choose(arguments);
        std::string shown;
        for (const auto& a : c.arguments) shown += " [" + a + "]";
        EXPECT_EQ(mode.kind, c.kind) << shown;
        if (c.kind != Kind::none) {
            EXPECT_EQ(mode.folder, std::filesystem::path(c.folder)) << shown;
        }
        EXPECT_EQ(mode.versionLabel, c.label) << shown;
    }
}
