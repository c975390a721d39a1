// The program started as a user starts it, on a settings folder that cannot be used as it should: it
// shows its window and ends as "--snapshot" asks, leaves what lies at the store's names as it was,
// and says in German what it could not do. And the termination signals of a logout, a closed
// terminal and Ctrl+C end it with status 0.
#include "program_runner.h"
#include "support/scratch_disk.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// A guard against a hang, far above the 3 s after which "--snapshot" ends the program.
constexpr int kHangGuardSeconds = 25;

// A lock as QLockFile writes it (process id, program name, host name), held by this live process.
std::string liveLock() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    return std::to_string(::getpid()) + "\n" + program + "\n" + host + "\n";
}

const std::string kStore = "[General]\nkelvaron.format.v1=portrait\n";

} // namespace

TEST(StoreFaults, TheWindowComesAndTheFilesStayWhateverLiesAtTheStoresNames) {
    struct Case {
        const char* name;
        // Sets the fault up in the configuration folder; what it returns lives for the run (null: the
        // case cannot be set up here).
        std::function<std::shared_ptr<void>(const std::filesystem::path& config)> plant;
        std::vector<std::string> untouched; // paths inside the configuration folder
        const char* said;                   // what standard error says; null: nothing
    };
    auto keep = [] { return std::make_shared<int>(0); };
    const Case cases[] = {
        {"folder at the lock",
         [&](const std::filesystem::path& config) {
             writeFile(config / "Kelvaron/Kelvaron.conf", kStore);
             std::filesystem::create_directory(config / "Kelvaron/Kelvaron.conf.lock");
             return keep();
         },
         {"Kelvaron/Kelvaron.conf", "Kelvaron/Kelvaron.conf.lock"},
         "Einstellungen können nicht gespeichert werden: "},
        {"pipe at the store",
         [&](const std::filesystem::path& config) {
             std::filesystem::create_directories(config / "Kelvaron");
             ::mkfifo((config / "Kelvaron/Kelvaron.conf").c_str(), 0644);
             return keep();
         },
         {"Kelvaron/Kelvaron.conf"},
         "Einstellungen können nicht gelesen werden: "},
        {"pipe at the former store",
         [&](const std::filesystem::path& config) {
             std::filesystem::create_directories(config);
             ::mkfifo((config / "local.quirn.app.conf").c_str(), 0644);
             return keep();
         },
         {"local.quirn.app.conf"},
         "Frühere Einstellungen können nicht gelesen werden: "},
        {"lock held by a live process",
         [&](const std::filesystem::path& config) {
             writeFile(config / "Kelvaron/Kelvaron.conf.lock", liveLock());
             return keep();
         },
         {"Kelvaron/Kelvaron.conf.lock"},
         "Einstellungen können nicht gespeichert werden: "},
        {"store on a read-only folder",
         [&](const std::filesystem::path& config) {
             return readOnlyFolderWith(config / "Kelvaron/Kelvaron.conf", kStore);
         },
         {"Kelvaron/Kelvaron.conf"},
         "Einstellungen können nicht gespeichert werden: "},
        {"store linked into a dotfiles folder",
         [&](const std::filesystem::path& config) {
             writeFile(config / "dotfiles/kelvaron.conf", kStore);
             std::filesystem::create_directories(config / "Kelvaron");
             std::filesystem::create_symlink(config / "dotfiles/kelvaron.conf",
                                             config / "Kelvaron/Kelvaron.conf");
             return keep();
         },
         {},
         nullptr},
    };
    int index = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto folder = freshFolder("store_fault_" + std::to_string(index++));
        const auto config = folder / "config";
        std::shared_ptr<void> fault = k.plant(config);
        if (!fault) {
            std::cout << "[ SKIPPED  ] " << k.name << ": cannot be set up here\n";
            continue;
        }
        std::map<std::string, std::string> planted;
        for (const auto& path : k.untouched) planted[path] = describePath(config / path);

        const std::string environment =
            "timeout -s KILL " + std::to_string(kHangGuardSeconds) +
            " env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + shellQuoted(config.string());
        ProgramRun run = runProgram({"--open", "pie", "--snapshot", (folder / "s.png").string()}, folder,
                                    programPath(), environment);
        EXPECT_EQ(run.exitStatus, 0) << (run.exitStatus == 137 ? "hung" : run.err);
        EXPECT_TRUE(std::filesystem::exists(folder / "s.png")) << "no window";
        for (const auto& path : k.untouched) EXPECT_EQ(describePath(config / path), planted[path]) << path;
        if (k.said)
            EXPECT_NE(run.err.find(k.said), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err.find("Einstellungen"), std::string::npos) << run.err;
        if (std::string(k.name).starts_with("store linked")) {
            // Followed, not replaced: the link stays and its target holds the program's store.
            EXPECT_TRUE(std::filesystem::is_symlink(config / "Kelvaron/Kelvaron.conf"));
            EXPECT_NE(readFile(config / "dotfiles/kelvaron.conf").find("kelvaron.styles.v1"),
                      std::string::npos);
        }
        fault.reset();
    }
}

TEST(QuitSignals, TheProgramEndsWithStatusZeroOnTerminationSignals) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const auto folder = freshFolder("quit_signal_" + std::to_string(signal));
        const auto map = folder / "widgets.json";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            ::setenv("KELVARON_WIDGET_MAP", map.c_str(), 1);
            const std::string program = programPath().string();
            ::execl(program.c_str(), program.c_str(), "--open", "pie", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The window is up once the program describes its widgets.
        for (int i = 0; i < 400 && !std::filesystem::exists(map); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(std::filesystem::exists(map));
        ::kill(child, signal);
        int status = 0;
        for (int i = 0; i < 400 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the program did not end";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(std::filesystem::exists(folder / "config/Kelvaron/Kelvaron.conf"));
    }
}
