// The batch modes at every kind of destination: each file is complete or named on standard error
// with its German reason, nothing else is touched, and the exit status says whether all were written.
#include "program_runner.h"
#include "support/destinations.h"
#include "support/png_file.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

struct BatchFile {
    const char* mode;
    std::vector<std::string> arguments; // "out" is the folder
    std::string file;                   // one of the files the mode writes
};

const BatchFile kBatchFiles[] = {
    {"icon set", {"--icon", "out"}, "icon_16x16.png"},
    {"installer background", {"--dmg-background", "out", "1.0"}, "background.png"},
};

} // namespace

TEST(BatchDestinations, EveryKindOfDestinationInEveryPictureMode) {
    int index = 0;
    for (const BatchFile& batch : kBatchFiles) {
        for (const Destination& destination : destinationCases()) {
            SCOPED_TRACE(std::string(batch.mode) + ", " + destination.name);
            const auto work = freshFolder("batch_destination_" + std::to_string(index++));
            const auto folder = work / "out";
            std::filesystem::create_directories(folder);
            const auto file = folder / batch.file;
            std::shared_ptr<void> planted = destination.plant(folder, file);
            if (!planted) {
                std::cout << "[ SKIPPED  ] " << destination.name << ": needs a tmpfs mount (root)\n";
                continue;
            }
            const ProgramRun run = runProgram(batch.arguments, work);
            const std::string line =
                "„out/" + batch.file + "“ wurde nicht geschrieben: " + destination.reason + ".\n";
            if (destination.written) {
                EXPECT_EQ(run.exitStatus, 0);
                EXPECT_EQ(run.err, "");
                EXPECT_TRUE(readPng(file).has_value());
            } else {
                EXPECT_EQ(run.exitStatus, 1);
                EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
            }
            destination.check(folder, file);
            EXPECT_TRUE(temporaryFiles(folder).empty());
        }
    }
}

// A path with a byte that is not UTF-8 is escaped in its line, as the report escapes invisible
// characters, and the folder's own reason is given.
TEST(BatchDestinations, APathThatIsNotUTF8IsEscapedInItsLine) {
    const auto work = freshFolder("batch_destination_bytes");
    writeFile(work / "taken\xff", "a file where the folder should be");
    const ProgramRun run = runProgram({"--dmg-background", "taken\xff/bg", "1.0"}, work);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "„taken\\u{FFFD}/bg/background.png“ wurde nicht geschrieben: ein Teil des Pfads ist "
                       "kein Ordner.\n"
                       "„taken\\u{FFFD}/bg/background@2x.png“ wurde nicht geschrieben: ein Teil des Pfads "
                       "ist kein Ordner.\n");
}
