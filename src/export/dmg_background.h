// DMGBackground: the background picture of the installer disk image: product name, version label,
// an arrow and the hint to drag the program into the programs folder, at single and double size.
#pragma once

#include "export/batch_files.h"
#include "render/bitmap.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kelvaron::DMGBackground {

// The picture on a 640 × 400 point canvas at `scale` pixels per point (1 and 2 are used), with the
// label as given in one line (an empty label draws nothing). None when the scale is not a positive
// finite number or the picture would be larger than a drawing surface can be. Fonts are taken from
// Fonts::defaultFont, which locks itself; any thread may call this.
std::optional<Bitmap> render(double scale, const std::string& versionLabel);

// Creates the folder (with the folders above it) and writes "background.png" (scale 1, 72 dpi) and
// "background@2x.png" (scale 2, 144 dpi) into it. A file that cannot be made is left out (no
// partial file remains, the other file is still written) and returned with its reason.
MissingFiles write(const std::filesystem::path& folder, const std::string& versionLabel);

} // namespace kelvaron::DMGBackground
