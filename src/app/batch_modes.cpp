// The batch modes' command line, and their run with one line per missing file and the exit status.
#include "app/batch_modes.h"

#include "app/app_info.h"
#include "export/dmg_background.h"
#include "export/self_test.h"

#include <algorithm>
#include <iostream>
#include <string_view>

namespace kelvaron::BatchModes {

namespace {

// The first argument equal to `flag`, or none.
std::optional<size_t> find(const std::vector<std::string>& arguments, std::string_view flag) {
    auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end()) return std::nullopt;
    return static_cast<size_t>(it - arguments.begin());
}

// A path as given on the command line; an empty argument means the current directory.
std::filesystem::path folderArgument(const std::string& argument) {
    return argument.empty() ? std::filesystem::path(".") : std::filesystem::path(argument);
}

} // namespace

BatchMode choose(const std::vector<std::string>& arguments) {
    if (auto i = find(arguments, "--icon"); i && *i + 1 < arguments.size())
        return {BatchMode::Kind::iconSet, folderArgument(arguments[*i + 1]), std::nullopt};
    if (auto i = find(arguments, "--dmg-background"); i && *i + 1 < arguments.size()) {
        std::optional<std::string> label;
        if (*i + 2 < arguments.size()) label = arguments[*i + 2];
        return {BatchMode::Kind::dmgBackground, folderArgument(arguments[*i + 1]), label};
    }
    if (auto i = find(arguments, "--selftest")) {
        std::filesystem::path folder = *i + 1 < arguments.size() ? folderArgument(arguments[*i + 1]) : ".";
        return {BatchMode::Kind::selfTest, folder, std::nullopt};
    }
    return {};
}

std::optional<int> run(const std::vector<std::string>& arguments, const std::string& versionLabel,
                       std::ostream& report, std::ostream& errors) {
    const BatchMode mode = choose(arguments);
    MissingFiles missing;
    switch (mode.kind) {
    case BatchMode::Kind::none:
        return std::nullopt;
    case BatchMode::Kind::iconSet:
        missing = SelfTest::writeIconSet(mode.folder);
        break;
    case BatchMode::Kind::dmgBackground:
        missing = DMGBackground::write(mode.folder, mode.versionLabel.value_or(versionLabel));
        break;
    case BatchMode::Kind::selfTest:
        missing = SelfTest::run(mode.folder, report);
        break;
    }
    report.flush();
    // A script calling a batch mode learns of every file that is not there, not only that some are.
    for (const MissingFile& file : missing) errors << describe(file) << '\n';
    errors.flush();
    return missing.empty() ? 0 : 1;
}

std::optional<int> run(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    // The information file is read only when a batch mode runs.
    if (choose(arguments).kind == BatchMode::Kind::none) return std::nullopt;
    const std::string label = AppInfo::info("KVVersionLabel").value_or("Entwicklungsversion");
    return run(arguments, label, std::cout, std::cerr);
}

} // namespace kelvaron::BatchModes
