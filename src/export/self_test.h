// SelfTest: the self-test, which renders every sample chart as pictures, writes style files and
// eleven videos and prints a German report line by line, and the icon set of the program. The
// command line that chooses between them is read by the program (app/batch_modes.h).
#pragma once

#include "export/batch_files.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kelvaron::SelfTest {

// The self-test into `folder` (created with the folders above it when missing), with the report
// written to `report`, one line each, ended by a line feed. Blocks while the videos are written
// (their frames are drawn on worker threads). The fonts of the program and of the user must already
// be registered. Returns the files that could not be written, each with its reason; a sample or
// video without parsed rows has no files and is not among them.
MissingFiles run(const std::filesystem::path& folder, std::ostream& report);

// A list of texts as the report writes it: ["…", "…"], each text in straight double quotes, with
// quotes and backslashes escaped and characters that show nothing (controls, line and paragraph
// separators, format characters, unassigned code points, broken UTF-8) written as \n, \t, \r, \0
// or \u{XXXX}, so that a line shows exactly what a message holds.
std::string debugList(const std::vector<std::string>& texts);

// Creates the folder (with the folders above it) and writes the ten PNG images of the program icon.
// A picture that cannot be made is left out (no partial file remains) and returned with its reason.
MissingFiles writeIconSet(const std::filesystem::path& folder);

} // namespace kelvaron::SelfTest
