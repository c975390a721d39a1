// The safe writer: every kind of destination, a temporary file only while writing, and what a
// killed earlier write left behind.
#include "model/safe_file.h"
#include "support/destinations.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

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
