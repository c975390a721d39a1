// One whole self-test run, as the program runs it into the current folder: the report line by
// line (timings aside), exactly the files it should write, the pictures' sizes, the style files'
// bytes and what ffprobe reads of every video.
#include "export/self_test_cases.h"
#include "model/chart_style.h"
#include "model/style_file.h"
#include "program_runner.h"
#include "support/destinations.h"
#include "support/png_file.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// Splits at each newline and gives no empty last entry for a closing one: "a\n\nb\n" becomes "a",
// "", "b", and empty text gives an empty list. Whether the text ended in a newline is lost here,
// so checkReport looks at that itself.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline still counts. pos then becomes size + 1, which ends the
        // loop.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Runs ffprobe through the shell, hence the quoted path, and parses its JSON. The parser is told
// not to throw: if ffprobe cannot start or prints nothing usable, the result is a discarded value.
// contains("streams") is false for that, so callers must ask it before they index.
nlohmann::json probe(const std::filesystem::path& file) {
    std::string command =
        "ffprobe -v error -count_packets -show_streams -of json " + shellQuoted(file.string());
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return nlohmann::json::parse(out, nullptr, false);
}

// What ffprobe should say of one clip, kept in ffprobe's own spelling. The frame rate is therefore
// a fraction as text, and frames is the packet count of the whole clip: 125 at 25/1 and 250 at
// 50/1 are both 5 seconds, 150 at 30000/1001 is 5.005.
struct VideoExpectation {
    std::string file;
    std::string codec;
    std::string profile;
    int width, height;
    std::string frameRate;
    int frames;
    std::string pixelFormat;
};

const std::vector<VideoExpectation> kVideos = {
    {"v_h264.mp4", "h264", "High", 1920, 1080, "25/1", 125, "yuv420p"},
    {"v_prores4444_alpha.mov", "prores", "4444", 1920, 1080, "25/1", 125, "yuva444p12le"},
    {"v_prores422hq.mov", "prores", "HQ", 1280, 720, "30000/1001", 150, "yuv422p10le"},
    {"v_hevc_4k50.mp4", "hevc", "Main", 3840, 2160, "50/1", 250, "yuv420p"},
    {"v_balken_h264.mp4", "h264", "High", 1920, 1080, "25/1", 125, "yuv420p"},
    {"v_saeulen_prores4444_alpha.mov", "prores", "4444", 1920, 1080, "25/1", 125, "yuva444p12le"},
    {"v_ring_h264.mp4", "h264", "High", 1920, 1080, "25/1", 125, "yuv420p"},
    {"v_flaeche_prores4444_alpha.mov", "prores", "4444", 1920, 1080, "25/1", 125, "yuva444p12le"},
    {"v_hoch_torte_h264.mp4", "h264", "High", 1080, 1920, "25/1", 125, "yuv420p"},
    {"v_hoch_balken_prores4444_alpha.mov", "prores", "4444", 1080, 1920, "25/1", 125, "yuv444p12le"},
    {"v_hoch_linie_hevc_4k50.mp4", "hevc", "Main", 2160, 3840, "50/1", 250, "yuv420p"},
};

// The test for empty is needed because all_of is true for an empty range, which would let a figure
// such as ".5" through.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The line with the only figures that vary masked as "#": the seconds of a video line
// ("v_<name>: OK in <digits>.<digit> s") and the count of the machine's font families (from 1 on).
std::string maskedFigures(const std::string& line) {
    // A line is masked only if its whole shape fits; otherwise it comes back unchanged and fails
    // the comparison in full view. "v_h264: OK in 3.4 s" becomes "v_h264: OK in # s", while "12.34
    // s" with two decimals stays as it is.
    const std::string okIn = ": OK in ", families = "Schriftfamilien verfügbar: ";
    const size_t at = line.find(okIn);
    if (line.starts_with("v_") && line.ends_with(" s") && at != std::string::npos && at > 2) {
        // The view is made before substr so that it points into the caller's line. Calling substr
        // on the string itself would leave the view on a temporary that is already gone.
        const std::string_view name = std::string_view(line).substr(2, at - 2);
        // Cuts out what lies between ": OK in " and " s". For "v_h264: OK in 3.4 s", at is 6 and
        // the marker has 8 characters, so it takes 19 - 2 - 14 = 3 characters from 14 on: "3.4".
        const std::string_view figure =
            std::string_view(line).substr(at + okIn.size(), line.size() - 2 - (at + okIn.size()));
        const size_t dot = figure.find('.');
        const bool nameOk = std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        // The dot must be known to exist before the parts around it are taken. A size of dot + 2
        // allows exactly one decimal.
        if (nameOk && dot != std::string_view::npos && allDigits(figure.substr(0, dot)) &&
            figure.size() == dot + 2 && allDigits(figure.substr(dot + 1)))
            return line.substr(0, at + okIn.size()) + "# s";
    }
    if (line.starts_with(families)) {
        const std::string_view count = std::string_view(line).substr(families.size());
        // allDigits comes first because it rules out an empty count, which has no count[0]. A
        // count of 0 or one with a leading zero stays unmasked and fails.
        if (allDigits(count) && count[0] != '0') return families + "#";
    }
    return line;
}

// Compares the list as a whole, so a missing, extra or swapped line fails too. It has 8 lines on
// style and fonts, 9 on layout and 11 on videos; the blocked-folder test relies on these
// positions. The font lines and the measured sizes and edges depend on which fonts the program
// finds.
void checkReport(const ProgramRun& run) {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected = {
        "Vorlage valmo: Farbwelt nach Import valmo",
        "Source Sans verfügbar: true",
        "Schriftfamilien verfügbar: #",
        "  Georgia: nicht installiert",
        "  Helvetica Neue: nicht installiert",
        "  Avenir Next: nicht installiert",
        "  Futura: nicht installiert",
        "  Source Sans Pro: Regular · Semibold · Bold",
        "01_standard: Zahlengröße 72.0, Zahlenkante 1111, Label bis 1234, Labelgröße [44, 44, 44]",
        "02_zehn_segmente: Zahlengröße 46.0, Zahlenkante 1088, Label bis 1512, Labelgröße [32, 32, 32, 32, "
        "32, "
        "32, 32, 32, 32, 32]",
        "03_weiss: Zahlengröße 72.0, Zahlenkante 1111, Label bis 1234, Labelgröße [44, 44, 44]",
        "04_kontur_schatten: Zahlengröße 46.0, Zahlenkante 1088, Label bis 1512, Labelgröße [32, 32, 32, 32, "
        "32, "
        "32, 32, 32, 32, 32]",
        "05_grundflaeche: Zahlengröße 72.0, Zahlenkante 1171, Label bis 1298, Labelgröße [44, 44, 44]",
        "07_transparent: Zahlengröße 72.0, Zahlenkante 1111, Label bis 1234, Labelgröße [44, 44, 44]",
        "08_mittelpunkt: Zahlengröße 62.0, Zahlenkante 1090, Label bis 1205, Labelgröße [40, 40, 40, 40, 40, "
        "40]",
        "09_mittelpunkt_3prozent: Zahlengröße 62.0, Zahlenkante 1090, Label bis 1205, Labelgröße [40, 40, "
        "40, 40, "
        "40]",
        "15_schnitte_sourcesans: Zahlengröße 72.0, Zahlenkante 1103, Label bis 1232, Labelgröße [44, 44, 44]",
        "v_h264: OK in # s",
        "v_prores4444_alpha: OK in # s",
        "v_prores422hq: OK in # s",
        "v_hevc_4k50: OK in # s",
        "v_balken_h264: OK in # s",
        "v_saeulen_prores4444_alpha: OK in # s",
        "v_ring_h264: OK in # s",
        "v_flaeche_prores4444_alpha: OK in # s",
        "v_hoch_torte_h264: OK in # s",
        "v_hoch_balken_prores4444_alpha: OK in # s",
        "v_hoch_linie_hevc_4k50: OK in # s",
    };
    std::vector<std::string> actual;
    for (const std::string& line : lines(run.out)) actual.push_back(maskedFigures(line));
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(!run.out.empty() && run.out.back() == '\n');
}

// Builds the expected names from the self-test cases themselves and compares them with the folder
// as sets, so a stray file fails as surely as a missing one. An ASSERT that fails here leaves this
// function only; the test goes on with its next part.
void checkFiles(const std::filesystem::path& folder) {
    std::set<std::string> expected = {"vorlage_beispiel.json", "vorlage_valmo.json"};
    std::vector<std::pair<std::string, std::pair<int, int>>> pictures;
    for (const auto& sample : SelfTest::cases()) {
        for (const char* t : {"0.9", "1.5", "5.0"})
            pictures.push_back({sample.name + "_t" + t + ".png", {1920, 1080}});
        pictures.push_back({"hoch_" + sample.name + ".png", {1080, 1920}});
    }
    // Each case gives three moments in landscape and one upright picture, 148 in all. A case added
    // to or removed from the self-test needs this number changed.
    ASSERT_EQ(pictures.size(), 37u * 4);
    for (const auto& [name, size] : pictures) expected.insert(name);
    for (const auto& video : kVideos) expected.insert(video.file);
    const auto names = fileNames(folder);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);

    for (const auto& [name, size] : pictures) {
        // The size from the header alone: bytes 16 to 23 hold width and height.
        const std::string bytes = readFile(folder / name);
        // be32(20) reads up to byte 23, so 24 bytes must be there before the header is looked at.
        ASSERT_GE(bytes.size(), 24u) << name;
        // Reads a big-endian number. The casts keep bytes from 0x80 on from turning negative where
        // char is signed: 1920 is stored as 00 00 07 80, and 7 × 256 + 128 gives 1920 only if the
        // last byte counts as 128.
        auto be32 = [&](size_t at) {
            return (static_cast<unsigned char>(bytes[at]) << 24) |
                   (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                   (static_cast<unsigned char>(bytes[at + 2]) << 8) |
                   static_cast<unsigned char>(bytes[at + 3]);
        };
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
        EXPECT_EQ(be32(16), size.first) << name;
        EXPECT_EQ(be32(20), size.second) << name;
    }
    // The animation moves between the three moments.
    EXPECT_NE(readFile(folder / "01_standard_t0.9.png"), readFile(folder / "01_standard_t1.5.png"));
    EXPECT_NE(readFile(folder / "01_standard_t1.5.png"), readFile(folder / "01_standard_t5.0.png"));
    // A transparent background shows the preview's checkerboard, so no pixel is see-through.
    auto transparent = readPng(folder / "07_transparent_t5.0.png");
    ASSERT_TRUE(transparent);
    EXPECT_EQ(transparent->pixel(0, 0)[3], 255);
    EXPECT_EQ(transparent->pixel(1919, 1079)[3], 255);
}

// The expected bytes come from the same encoder, run here in the test's process. Nothing that
// changes from one run to the next may therefore get into the encoding.
void checkStyleFiles(const std::filesystem::path& folder) {
    EXPECT_EQ(readFile(folder / "vorlage_beispiel.json"),
              StyleCodec::encode(ChartStyle("Beispiel", ChartConfig())));
    const auto builtIn = ChartStyle::builtIn();
    ASSERT_EQ(builtIn.size(), 1u);
    const std::string valmo = readFile(folder / "vorlage_valmo.json");
    EXPECT_EQ(valmo, StyleCodec::encode(builtIn[0]));
    // An exported style carries no "id" key. As the bytes above are equal, this also holds the
    // encoder to it.
    EXPECT_EQ(valmo.find("\"id\""), std::string::npos);
    EXPECT_EQ(StyleCodec::decode(valmo, "vorlage_valmo.json").scheme, std::optional<std::string>("valmo"));
}

// Each value is read with a default that cannot match, so a key ffprobe leaves out shows up as a
// failed comparison and not as an exception.
void checkVideos(const std::filesystem::path& folder) {
    for (const auto& video : kVideos) {
        const nlohmann::json info = probe(folder / video.file);
        // The order of the two conditions matters: info is const, and indexing a const object by a
        // missing key is undefined. Exactly one stream also means that a clip has no sound track.
        ASSERT_TRUE(info.contains("streams") && info["streams"].size() == 1) << video.file;
        const auto& stream = info["streams"][0];
        EXPECT_EQ(stream.value("codec_name", ""), video.codec) << video.file;
        EXPECT_EQ(stream.value("profile", ""), video.profile) << video.file;
        EXPECT_EQ(stream.value("width", 0), video.width) << video.file;
        EXPECT_EQ(stream.value("height", 0), video.height) << video.file;
        EXPECT_EQ(stream.value("r_frame_rate", ""), video.frameRate) << video.file;
        // Packets counted by reading the file, and the frame count its index gives.
        EXPECT_EQ(stream.value("nb_read_packets", ""), std::to_string(video.frames)) << video.file;
        // ffprobe gives both counts as text, so the number is turned into a string for the
        // comparison.
        EXPECT_EQ(stream.value("nb_frames", ""), std::to_string(video.frames)) << video.file;
        EXPECT_EQ(stream.value("pix_fmt", ""), video.pixelFormat) << video.file;
        EXPECT_EQ(stream.value("color_primaries", ""), "bt709") << video.file;
    }
}

} // namespace

// The whole run once (it writes eleven videos, two of them 4K HEVC), checked part by part.
TEST(SelfTestRun, WholeRunIntoTheCurrentFolder) {
    useTestFonts();
    // The folder starts empty, and runProgram keeps its two output files one level up in the
    // scratch folder, so checkFiles sees only what the program wrote.
    const auto folder = freshFolder("self_test_run");
    // "--selftest" as the last argument writes into the current folder.
    const ProgramRun run = runProgram({"--selftest"}, folder);
    {
        SCOPED_TRACE("report");
        checkReport(run);
    }
    {
        SCOPED_TRACE("files");
        checkFiles(folder);
    }
    {
        SCOPED_TRACE("style files");
        checkStyleFiles(folder);
    }
    {
        SCOPED_TRACE("videos");
        checkVideos(folder);
    }
}

// A folder that cannot be made (a file is in the way): no file is written, every export reports
// its failure with the real reason in its line, the rest of the report stays, every missing file
// has its line on standard error, and the run ends with status 1.
TEST(SelfTestRun, FolderThatCannotBeMadeLeavesFilesOutAndFails) {
    const auto folder = freshFolder("self_test_blocked");
    // With a plain file at "taken", every path below it fails as "not a folder", whatever rights
    // the user has.
    writeFile(folder / "taken", "kept");
    const ProgramRun run = runProgram({"--selftest", "taken"}, folder);
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> errors = lines(run.err);
    // The first and last lines also pin the order: the style file comes first and the last video
    // of kVideos last.
    EXPECT_EQ(errors.front(),
              "„taken/vorlage_beispiel.json“ wurde nicht geschrieben: ein Teil des Pfads ist kein Ordner.");
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "„taken/01_standard_t0.9.png“ wurde nicht geschrieben: ein Teil des Pfads ist "
                        "kein Ordner."),
              errors.end());
    EXPECT_EQ(errors.back(), "„taken/v_hoch_linie_hevc_4k50.mp4“ wurde nicht geschrieben: Export konnte "
                             "nicht starten: Datei kann nicht angelegt werden (ein Teil des Pfads ist kein "
                             "Ordner).");
    EXPECT_EQ(readFile(folder / "taken"), "kept");
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"taken"});
    const std::vector<std::string> report = lines(run.out);
    // 8 lines on style and fonts, 9 on layout and 11 on videos, as in checkReport. The count must
    // hold before the fixed positions below are read.
    ASSERT_EQ(report.size(), 28u);
    EXPECT_EQ(report[0], "Vorlage valmo: Farbwelt nach Import valmo");
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with the text.
    EXPECT_EQ(report[8].rfind("01_standard: Zahlengröße 72.0, ", 0), 0u);
    for (size_t i = 0; i < kVideos.size(); ++i) {
        const std::string name = kVideos[i].file.substr(0, kVideos[i].file.find('.'));
        EXPECT_EQ(report[17 + i], name + ": FEHLER Export konnte nicht starten: Datei kann nicht angelegt "
                                         "werden (ein Teil des Pfads ist kein Ordner)");
    }
}

// A run onto a small disk with a link, a pipe, a folder and a good clip planted at its file names:
// the link is replaced and its victim untouched, the pipe and the folder are refused, the good clip
// stays unless a complete one replaced it, and every file of the run is either complete or named with
// its reason (most clips do not fit), and the run ends with status 1.
TEST(SelfTestRun, OntoAFullDiskAndPlantedNames) {
    useTestFonts();
    const auto work = freshFolder("self_test_planted");
    const auto folder = work / "out";
    // The mount has to come before anything is planted, since mounting hides what the folder held
    // until then.
    TmpfsMount disk(folder, "size=16m");
    if (!disk.mounted()) GTEST_SKIP() << "needs a tmpfs mount (root)";
    // The victim lies outside the small disk and is reached only through the link; writing through
    // the link instead of replacing it would change this text.
    writeFile(work / "victim", "victim");
    std::filesystem::create_symlink(work / "victim", folder / "vorlage_valmo.json");
    // Opening a pipe for writing blocks until somebody reads from it, so a program that simply
    // opened its target could hang here.
    ASSERT_EQ(::mkfifo((folder / "vorlage_beispiel.json").c_str(), 0644), 0);
    writeFile(folder / "01_standard_t0.9.png" / "inside", "kept");
    writeFile(folder / "v_h264.mp4", kOldContents);

    const ProgramRun run = runProgram({"--selftest", "out"}, work);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(readFile(work / "victim"), "victim");
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(folder / "vorlage_beispiel.json")));
    EXPECT_EQ(readFile(folder / "01_standard_t0.9.png" / "inside"), "kept");
    EXPECT_TRUE(temporaryFiles(folder).empty());

    // Each line must have the full form; any other output on standard error ends the test.
    // "„out/v_h264.mp4“ wurde nicht geschrieben: X." is stored as "v_h264.mp4" → "X", with the
    // final 1 taking off the full stop.
    std::map<std::string, std::string> missing; // file name → reason
    for (const std::string& line : lines(run.err)) {
        const std::string start = "„out/", middle = "“ wurde nicht geschrieben: ";
        const size_t end = line.find(middle);
        ASSERT_TRUE(line.starts_with(start) && end != std::string::npos && line.ends_with(".")) << line;
        missing[line.substr(start.size(), end - start.size())] =
            line.substr(end + middle.size(), line.size() - end - middle.size() - 1);
    }
    EXPECT_EQ(missing["vorlage_beispiel.json"],
              "am Ziel liegt eine Gerätedatei oder Pipe, keine gewöhnliche Datei");
    EXPECT_EQ(missing["01_standard_t0.9.png"], "am Ziel liegt ein Ordner");
    // Uses count because [] would add an empty entry for the name and so spoil the total at the
    // end.
    EXPECT_EQ(missing.count("vorlage_valmo.json"), 0u);
    // symlink_status does not follow links, so a link still in place would not pass as a regular
    // file.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "vorlage_valmo.json")));

    std::vector<std::string> expected = {"vorlage_beispiel.json", "vorlage_valmo.json"};
    for (const auto& sample : SelfTest::cases()) {
        for (const char* t : {"0.9", "1.5", "5.0"}) expected.push_back(sample.name + "_t" + t + ".png");
        expected.push_back("hoch_" + sample.name + ".png");
    }
    for (const auto& video : kVideos) expected.push_back(video.file);
    size_t clipsMissing = 0;
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        const auto file = folder / name;
        const bool named = missing.count(name) > 0;
        if (name.ends_with(".png") || name.ends_with(".json")) {
            // A named picture or style file is let through here; the total at the end allows only
            // the two refused ones.
            if (named) continue;
            if (name.ends_with(".png"))
                EXPECT_TRUE(readPng(file).has_value());
            else
                EXPECT_FALSE(nlohmann::json::parse(readFile(file), nullptr, false).is_discarded());
            continue;
        }
        if (named) {
            ++clipsMissing;
            EXPECT_NE(missing[name].find("(kein Speicherplatz frei)"), std::string::npos) << missing[name];
            // A clip that did not fit leaves what was there: the good old file, or nothing.
            if (name == "v_h264.mp4") {
                EXPECT_TRUE(readFile(file) == kOldContents);
            } else {
                // The other clips had no file before the run, so a failed one must not leave a
                // partial file under its name.
                EXPECT_FALSE(std::filesystem::exists(file));
            }
            continue;
        }
        const nlohmann::json info = probe(file);
        ASSERT_TRUE(info.contains("streams") && info["streams"].size() == 1);
        for (const auto& video : kVideos) {
            if (video.file == name) {
                // A clip cut short could still open in ffprobe, but its packet count would fall
                // below the expected frames.
                EXPECT_EQ(info["streams"][0].value("nb_read_packets", ""), std::to_string(video.frames));
            }
        }
    }
    // Shows that the disk really ran full; if every clip fitted, the checks for failed clips would
    // never have run.
    EXPECT_GT(clipsMissing, 0u);
    // The 2 are the pipe and the folder. Any further named picture or style file makes the total
    // too large.
    EXPECT_EQ(missing.size(), 2 + clipsMissing) << run.err;
}
