// The safe writer: every kind of destination, a temporary file only while writing, and what a
// killed earlier write left behind.
#include "model/safe_file.h"
#include "support/destinations.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vector>

using namespace kelvaron;
using namespace kelvaron::testing;

TEST(SafeFile, EveryKindOfDestination) {
    const std::string contents = "new contents";
    int index = 0;
    for (const Destination& destination : destinationCases()) {
        SCOPED_TRACE(destination.name);
        const auto folder = scratchDirectory() / ("safe_file_" + std::to_string(index++));
        std::filesystem::create_directories(folder);
        const auto file = folder / "out.json";
        std::shared_ptr<void> planted = destination.plant(folder, file);
        if (!planted) {
            std::cout << "[ SKIPPED  ] " << destination.name << ": needs a tmpfs mount (root)\n";
            continue;
        }
        try {
            writeFileSafely(file, contents);
            EXPECT_TRUE(destination.written);
            EXPECT_EQ(readFile(file), contents);
        } catch (const FileWriteError& error) {
            EXPECT_FALSE(destination.written) << error.what();
            EXPECT_EQ(error.what(), destination.reason);
        }
        destination.check(folder, file);
        EXPECT_TRUE(temporaryFiles(folder).empty());
    }
}

TEST(SafeFile, TheDestinationChangesOnlyOnCommit) {
    const auto folder = scratchDirectory() / "safe_file_commit";
    std::filesystem::create_directories(folder);
    const auto file = folder / "clip.mov";
    writeFile(file, kOldContents);
    {
        SafeFile writing(file);
        writing.write("half of it");
        // While it is written the old file is what the name holds, and the new one sits beside it.
        EXPECT_EQ(readFile(file), kOldContents);
        EXPECT_EQ(temporaryFiles(folder).size(), 1u);
        // Abandoned without a commit.
    }
    EXPECT_EQ(readFile(file), kOldContents);
    EXPECT_TRUE(temporaryFiles(folder).empty());

    SafeFile writing(file);
    writing.write("all ");
    writing.write("of it");
    writing.commit();
    EXPECT_EQ(readFile(file), "all of it");
    EXPECT_TRUE(temporaryFiles(folder).empty());
}

// A write killed half-way leaves its temporary file; the next write of the same destination removes
// it, while a temporary file of a write still running (this process's) stays.
TEST(SafeFile, TheNextWriteRemovesWhatAKilledOneLeft) {
    const auto folder = scratchDirectory() / "safe_file_killed";
    std::filesystem::create_directories(folder);
    const auto file = folder / "bild.png";
    writeFile(file, kOldContents);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFile writing(file);
        writing.write("half");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(file), kOldContents);
    ASSERT_EQ(temporaryFiles(folder).size(), 1u);

    SafeFile running(folder / "other.png"); // a live write of another name is not touched
    writeFileSafely(file, "new");
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(temporaryFiles(folder).size(), 1u);
    running.discard();
    EXPECT_TRUE(temporaryFiles(folder).empty());
}

// Every temporary file of an ended process in the folder goes at the next write into it, whatever
// destination it was for; names that only look alike, and those of running processes, stay.
TEST(SafeFile, AWriteIntoAFolderRemovesTheTemporaryFilesOfEndedProcesses) {
    const auto folder = scratchDirectory() / "safe_file_sweep";
    std::filesystem::create_directories(folder);
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string live = std::to_string(::getppid());

    const std::vector<std::string> removed = {
        ".clip.mov.kelvaron-" + dead + "-0.tmp",
        ".Kelvaron_Torte_1080p25_ProRes422HQ.mov.kelvaron-" + dead + "-17.tmp",
        ".bild 7.png.kelvaron-" + dead + "-3.tmp",
    };
    const std::vector<std::string> kept = {
        ".clip.mov.kelvaron-" + live + "-0.tmp", // a write still running elsewhere
        "clip.mov.kelvaron-" + dead + "-0.tmp",  // not hidden: not a name of ours
        ".kelvaron-" + dead + "-0.tmp",          // no destination name
        ".clip.mov.kelvaron-" + dead + "-x.tmp", // no counter
        ".clip.mov.kelvaron-" + dead + "-0.tmp~", ".clip.mov.kelvaron-" + dead + ".tmp", "notizen.txt",
    };
    for (const auto& name : removed) writeFile(folder / name, "left behind");
    for (const auto& name : kept) writeFile(folder / name, "kept");

    writeFileSafely(folder / "vorlage.json", "{}");
    for (const auto& name : removed) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(readFile(folder / name), "kept") << name;
}

TEST(SafeFile, NamesThatAreNoFile) {
    for (const char* name : {"", ".", ".."}) {
        SCOPED_TRACE(name);
        try {
            writeFileSafely(scratchDirectory() / name, "x");
            ADD_FAILURE() << "written";
        } catch (const FileWriteError& error) {
            EXPECT_STREQ(error.what(), "am Ziel liegt ein Ordner");
        }
    }
    try {
        writeFileSafely(scratchDirectory() / "missing" / "x.json", "x");
        ADD_FAILURE() << "written";
    } catch (const FileWriteError& error) {
        EXPECT_STREQ(error.what(), "Datei oder Ordner nicht gefunden");
    }
}
