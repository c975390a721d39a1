// What the program does when no batch mode applies.
#include "program_runner.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

TEST(BatchMode, WithoutABatchModeAndWithoutADisplayTheProgramSaysSoAndFails) {
    // Without a display Qt would abort with a core dump; the program must explain itself instead.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    // Here --icon and --dmg-background come without the folder that the other tests pass, so they
    // do not count as batch modes and end in the same message as a plain start.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"--icon"}, {"--dmg-background"}, {"--open", "pie", "--format", "portrait"}}) {
        auto folder = freshFolder("no_batch_mode");
        ProgramRun run = runProgram(arguments, folder, programPath(), noDisplay);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "Kein Bildschirm gefunden (weder DISPLAY noch WAYLAND_DISPLAY noch QT_QPA_PLATFORM ist "
                  "gesetzt): Das Programmfenster kann nicht geöffnet werden. Ohne Bildschirm laufen nur "
                  "die Stapelmodi --selftest, --icon und --dmg-background.\n");
        // The failed start must leave nothing behind in its working folder.
        EXPECT_TRUE(fileNames(folder).empty());
    }
}

TEST(BatchMode, ADisplayThatCannotBeOpenedEndsWithAGermanLineNotACoreDump) {
    auto folder = freshFolder("unreachable_display");
    // DISPLAY is set here, so the program gets past the case of no display being named and must
    // handle one that cannot be reached, with a different message. The other two variables are
    // removed so that they cannot supply a working screen.
    ProgramRun run = runProgram({"--open", "bar"}, folder, programPath(),
                                "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9999");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Der Bildschirm ist nicht erreichbar (DISPLAY, WAYLAND_DISPLAY oder QT_QPA_PLATFORM nennt "
              "einen, den Qt nicht öffnen kann): Das Programmfenster kann nicht geöffnet werden. Ohne "
              "Bildschirm laufen nur die Stapelmodi --selftest, --icon und --dmg-background.\n");
    EXPECT_TRUE(fileNames(folder).empty());
}

TEST(BatchMode, IconPassWinsOverAnEarlierSelfTestFlag) {
    auto folder = freshFolder("icon_first");
    ProgramRun run = runProgram({"--selftest", "report", "--icon", "icons"}, folder);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    // Nothing named "report" may appear, which shows that the word after --selftest was not used
    // as a destination.
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"icons"});
    EXPECT_EQ(fileNames(folder / "icons").size(), 10u);
}
