// BatchModes: the program's command-line batch modes (icon set, installer background, self-test):
// which one the command line asks for, and running it with its report and exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvaron::BatchModes {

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
BatchMode choose(const std::vector<std::string>& arguments);

// Runs the batch mode the arguments ask for and gives the exit status for the process: 0 when every
// file of the batch was written, 1 when any is missing (each named with its reason in one German
// line on `errors`). None when the arguments ask for no batch mode. The self-test's report goes to
// `report`. `versionLabel` is the installer background's label when the command line gives none.
// Main thread, before any window exists; the fonts of the program and of the user must already be
// registered, so that batch output uses the same fonts as the window.
std::optional<int> run(const std::vector<std::string>& arguments, const std::string& versionLabel,
                       std::ostream& report, std::ostream& errors);
// The same with the program's arguments, the label from the application information (or
// "Entwicklungsversion"), the report on standard output and the lines on standard error.
std::optional<int> run(int argc, char** argv);

} // namespace kelvaron::BatchModes
