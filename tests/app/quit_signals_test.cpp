// Termination signals (a desktop logout's SIGTERM, a closed terminal's SIGHUP, Ctrl+C's SIGINT) quit
// as the program's own quit does: the pending edit is saved, a running export leaves no file, the
// status is 0 (and the export has removed what killed exports left in its folder); a second signal
// while quitting ends the process at once.
#include "app/app_model.h"
#include "app_test_support.h"
#include "export/export_test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

struct Signal {
    int number;
    const char* name;
};
constexpr Signal kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

std::string testProgram() {
    return QCoreApplication::applicationFilePath().toStdString();
}

// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(QuitSignals, RightAfterAnEditTheEditIsSavedAndTheStatusIsZero) {
    for (const Signal& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        FreshStores stores;
        ChildProcess child(testProgram(), "signal-after-edit");
        ASSERT_TRUE(child.started());
        ASSERT_NE(child.readLines(1, 60000).find("edited"), std::string::npos);
        // Well inside the half second after which the edit would be saved anyway.
        child.send(signal.number);
        child.readAll(60000);
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        AppModel model({"kelvaron"});
        EXPECT_EQ(model.config().headline, "Vor dem Abmelden");
    }
}

TEST(QuitSignals, DuringAnExportNoFileAndNoTemporaryFileIsLeft) {
    for (const Signal& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        FreshStores stores;
        ScratchDir dir;
        const auto file = dir / "abmelden.mov";
        // What an export of another name left when its process was killed: this export removes it.
        const auto stale = dir / (".frueher.mov.kelvaron-" + std::to_string(endedProcess()) + "-0.tmp");
        writeFile(stale, "partial");
        ChildProcess child(testProgram(), "signal-during-export",
                           {{"KELVARON_APP_TEST_FILE", file.string()}});
        ASSERT_TRUE(child.started());
        ASSERT_NE(child.readLines(1, 120000).find("exporting"), std::string::npos);
        child.send(signal.number);
        child.readAll(120000);
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the export left a file";
    }
}

TEST(QuitSignals, ASecondSignalWhileQuittingEndsAtOnce) {
    FreshStores stores;
    ChildProcess child(testProgram(), "signal-while-quitting");
    ASSERT_TRUE(child.started());
    ASSERT_NE(child.readLines(1, 60000).find("ready"), std::string::npos);
    child.send(SIGTERM);
    ASSERT_NE(child.readLines(2, 60000).find("quitting"), std::string::npos);
    // The quit would take a minute; the signal ends it now, with the signal's own default action.
    child.send(SIGTERM);
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
