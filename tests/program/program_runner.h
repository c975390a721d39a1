// Runs the kelvaron program as a child process in a folder of the test's own, with the user data
// folder pointed into the scratch folder, and hands back its exit status and both output streams.
#pragma once

#include "support/test_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kelvaron::testing {

struct ProgramRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

inline std::filesystem::path programPath() {
    return std::filesystem::path(KELVARON_BINARY_DIR) / "bin" / "kelvaron";
}

// A new empty folder inside the scratch folder.
inline std::filesystem::path freshFolder(const std::string& name) {
    auto folder = scratchDirectory() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `program` with `arguments` in `workingDirectory`; `environment` goes in front of the command
// (shell assignments such as "QT_QPA_PLATFORM=offscreen", or "env -u DISPLAY").
inline ProgramRun runProgram(const std::vector<std::string>& arguments,
                             const std::filesystem::path& workingDirectory,
                             const std::filesystem::path& program = programPath(),
                             const std::string& environment = "") {
    const auto outFile = scratchDirectory() / "program.out";
    const auto errFile = scratchDirectory() / "program.err";
    std::string command = "cd " + shellQuoted(workingDirectory.string()) + " && " + environment +
                          " XDG_DATA_HOME=" + shellQuoted((scratchDirectory() / "data").string()) + " " +
                          shellQuoted(program.string());
    for (const auto& a : arguments) command += " " + shellQuoted(a);
    command += " >" + shellQuoted(outFile.string()) + " 2>" + shellQuoted(errFile.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

// The names in a folder, sorted.
inline std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kelvaron::testing
