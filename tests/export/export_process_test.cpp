// Exports in a child process that ends badly: killed half-way, or short of memory. The old clip
// survives a kill, the next export cleans up after it, and an encoder short of memory ends the export
// with a German message instead of hanging or taking the process down.
#include "export/export_error.h"
#include "export/video_exporter.h"
#include "export_test_support.h"
#include "support/scratch_disk.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kelvaron;
using namespace kelvaron::testing;
namespace fs = std::filesystem;

namespace {

void exportPattern(
    double seconds, const ExportSettings& settings, const fs::path& to,
    const VideoExporter::Progress& progress = [](double) {}) {
    VideoExporter::exportVideo([] { return std::make_unique<PatternRenderer>(); },
                               {seconds * 0.6 + seconds * 0.4, false}, settings, CanvasFormat::landscape, to,
                               progress, [] { return false; });
}

std::string bytesOf(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = readFile(file);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(ExportProcess, AKilledExportLeavesTheOldClipAndTheNextOneCleansUp) {
    ScratchDir dir;
    const fs::path clip = dir / "clip.mp4";
    const ExportSettings settings{ExportCodec::h264, ExportResolution::hd720};
    exportPattern(0.4, settings, clip);
    const std::string good = bytesOf(clip);

    int halfWay[2];
    ASSERT_EQ(pipe(halfWay), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Says when half the frames are in the file and waits there to be killed.
        exportPattern(8, settings, clip, [&](double fraction) {
            if (fraction < 0.5) return;
            (void)!write(halfWay[1], "h", 1);
            for (;;) pause();
        });
        _exit(0);
    }
    close(halfWay[1]);
    char signal = 0;
    ASSERT_EQ(read(halfWay[0], &signal, 1), 1);
    close(halfWay[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(bytesOf(clip), good);
    const std::vector<std::string> left = temporaryFiles(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(fs::file_size(dir / left[0]), 0u);

    exportPattern(0.4, settings, clip);
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    EXPECT_TRUE(decodesCleanly(clip));
}

// HEVC exports in a child limited to 1 GiB of address space: each ends within a minute with a clip
// or with a German message, never hanging and never aborting.
TEST(ExportProcess, HEVCUnderOneGibibyteOfAddressSpaceSucceedsOrFailsInGerman) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    ScratchDir dir;
    for (ExportResolution resolution : {ExportResolution::hd1080, ExportResolution::uhd2160}) {
        SCOPED_TRACE(rawValue(resolution));
        const fs::path clip = dir / (std::string(rawValue(resolution)) + ".mp4");
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(result[0]);
            rlimit limit{1048576ull * 1024, 1048576ull * 1024};
            setrlimit(RLIMIT_AS, &limit);
            std::string outcome = "OK";
            try {
                exportPattern(5, {ExportCodec::hevc, resolution}, clip);
            } catch (const ExportError& error) {
                outcome = error.what();
            }
            (void)!write(result[1], outcome.data(), outcome.size());
            _exit(0);
        }
        close(result[1]);
        int status = 0;
        pid_t ended = 0;
        // A bound on the wait, not a timing: an export that hangs is killed and reported.
        for (int tenths = 0; tenths < 600 && ended == 0; ++tenths) {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(result[0]);
            ADD_FAILURE() << "the export hangs";
            continue;
        }
        std::string outcome;
        char buffer[512];
        for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, size_t(n));
        close(result[0]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export ended the process";
        if (outcome == "OK") {
            EXPECT_TRUE(decodesCleanly(clip));
        } else {
            EXPECT_EQ(outcome, "Export konnte nicht starten: Der Encoder libx265 kann nicht starten (nicht "
                               "genug Arbeitsspeicher)");
            EXPECT_FALSE(fs::exists(clip));
        }
        EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    }
}
