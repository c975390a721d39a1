// Texts of the export sheet.
#include "ui/export_sheet_texts.h"

#include "model/decimal_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace kelvaron {

// Turns the choices and figures of an export into the strings the sheet shows. Titles, captions
// and file extensions are read through choice(), so the pickers and the destination's name draw on
// the same entry for a codec.
std::string optionText(ExportCodec codec) {
    return std::string(choice(codec).title);
}

std::string optionText(AlphaMode mode) {
    return std::string(choice(mode).title);
}

std::string optionText(FrameRate rate) {
    return std::string(choice(rate).title);
}

std::string codecCaption(ExportCodec codec, bool transparent) {
    if (transparent)
        return "Transparenter Hintergrund: Nur ProRes 4444 speichert den Alpha-Kanal so, dass Resolve und "
               "Premiere ihn lesen.";
    return std::string(choice(codec).caption);
}

std::string lengthText(double seconds, std::int64_t frames) {
    return decimalText(seconds, 2) + " s · " + std::to_string(frames) + " Bilder";
}

int progressPercent(double progress) {
    if (!(progress > 0)) return 0; // also NaN
    // The tolerance is far below one percent and far above the error of one multiplication.
    const double percent = std::floor(progress * 100.0 + 1e-9);
    // The cap comes before the cast: a huge or infinite progress is 100.0 by then, where
    // converting it to int directly would be undefined.
    return static_cast<int>(std::min(percent, 100.0));
}

std::string progressText(double progress) {
    return "Rendere … " + std::to_string(progressPercent(progress)) + " %";
}

std::string fileExtension(ExportCodec codec) {
    return std::string(choice(codec).extension);
}

// For "mov", "Clip.MOV" comes back unchanged, capitals included, while "Clip.mp4" becomes
// "Clip.mp4.mov": a foreign ending is kept as part of the name.
std::string withFileExtension(const std::string& path, ExportCodec codec) {
    const std::string wanted = fileExtension(codec);
    std::string extension = std::filesystem::path(path).extension().string();
    // extension() includes the dot, which fileExtension() leaves out.
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == wanted) return path;
    // "Clip." gets "Clip.mov", not "Clip..mov".
    if (!path.empty() && path.back() == '.') return path + wanted;
    return path + "." + wanted;
}

} // namespace kelvaron
