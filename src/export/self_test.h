// SelfTest: the program's command-line batch modes (icon set, installer background, self-test) and
// the self-test itself, which renders every sample chart as pictures, writes style files and eleven
// videos and prints a German report line by line.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvaron::SelfTest {

// The batch mode that a command line asks for. The arguments are examined in three passes, icon
// set, installer background, self-test, each looking only at the first argument (the program path
// included) that equals its flag; the first mode whose flag has its required argument wins.
struct BatchMode {
    enum class Kind { none, iconSet, dmgBackground, selfTest };
    Kind kind = Kind::none;
    std::filesystem::path folder;
    // The label of the installer background when the command line gives one.
    std::optional<std::string> versionLabel;
    bool operator==(const BatchMode&) const = default;
};
BatchMode batchMode(const std::vector<std::string>& arguments);

// Runs the batch mode the arguments ask for and then ends the process with status 0; returns
// normally when there is none. Main thread, before any window exists; the fonts of the program and
// of the user must already be registered, so that batch output uses the same fonts as the window.
void runIfRequested(const std::vector<std::string>& arguments);
void runIfRequested(int argc, char** argv);

// The self-test into `folder` (which must exist; every file-system failure only leaves files out),
// with the report written to `report`, one line each, ended by a line feed. Blocks while the videos
// are written (their frames are drawn on worker threads).
void run(const std::filesystem::path& folder, std::ostream& report);
// The same with the report on standard output.
void run(const std::filesystem::path& folder);

// A list of texts as the report writes it: ["…", "…"], each text in straight double quotes, with
// quotes and backslashes escaped and characters that show nothing (controls, line and paragraph
// separators, format characters, unassigned code points, broken UTF-8) written as \n, \t, \r, \0
// or \u{XXXX}, so that a line shows exactly what a message holds.
std::string debugList(const std::vector<std::string>& texts);

// Creates the folder (with the folders above it) and writes the ten PNG images of the program icon.
// Reports nothing: whatever cannot be made is left out.
void writeIconSet(const std::filesystem::path& folder);

} // namespace kelvaron::SelfTest
