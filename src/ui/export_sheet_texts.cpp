// Texts of the export sheet.
#include "ui/export_sheet_texts.h"

#include "model/decimal_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace kelvaron {

// Turns the export settings, the clip length and the progress value into the German strings of the
// export sheet, and a chosen destination into a path with the codec's extension. The functions
// keep no state and do not depend on an order of calls, so each result follows from the arguments
// alone. progressText takes its number from progressPercent, and withFileExtension takes the
// wanted ending from fileExtension.
std::string optionText(ExportCodec codec) {
    switch (codec) {
    case ExportCodec::prores422HQ:
        return "ProRes 422 HQ (.mov)";
    case ExportCodec::prores4444:
        return "ProRes 4444 mit Alpha (.mov)";
    case ExportCodec::h264:
        return "H.264 (.mp4)";
    case ExportCodec::hevc:
        return "HEVC / H.265 (.mp4)";
    }
    return {};
}

std::string optionText(AlphaMode mode) {
    switch (mode) {
    case AlphaMode::straight:
        return "Straight (empfohlen)";
    case AlphaMode::premultiplied:
        return "Premultipliziert";
    }
    return {};
}

std::string optionText(FrameRate rate) {
    switch (rate) {
    case FrameRate::fps23976:
        return "23,976";
    case FrameRate::fps24:
        return "24";
    case FrameRate::fps25:
        return "25";
    case FrameRate::fps2997:
        return "29,97";
    case FrameRate::fps30:
        return "30";
    case FrameRate::fps50:
        return "50";
    case FrameRate::fps5994:
        return "59,94";
    case FrameRate::fps60:
        return "60";
    }
    return {};
}

std::string codecCaption(ExportCodec codec, bool transparent) {
    if (transparent)
        return "Transparenter Hintergrund: Nur ProRes 4444 speichert den Alpha-Kanal so, dass Resolve und "
               "Premiere ihn lesen.";
    switch (codec) {
    case ExportCodec::prores422HQ:
        return "Schnittformat für Resolve und Premiere, ohne Transparenz.";
    case ExportCodec::prores4444:
        return "Schnittformat mit Alpha-Kanal, z. B. für Overlays.";
    case ExportCodec::h264:
        return "Kleine Datei, läuft überall. Ohne Transparenz.";
    case ExportCodec::hevc:
        return "Kleiner als H.264 bei gleicher Qualität. Ohne Transparenz.";
    }
    return {};
}

std::string lengthText(double seconds, std::int64_t frames) {
    return decimalText(seconds, 2) + " s · " + std::to_string(frames) + " Bilder";
}

int progressPercent(double progress) {
    if (!(progress > 0)) return 0; // also NaN
    // The tolerance is far below one percent and far above the error of one multiplication.
    const double percent = std::floor(progress * 100.0 + 1e-9);
    // The cap comes before the cast because converting an infinite or very large double to int is
    // undefined. 0.999 gives 99, 1.2 gives 100.
    return static_cast<int>(std::min(percent, 100.0));
}

std::string progressText(double progress) {
    return "Rendere … " + std::to_string(progressPercent(progress)) + " %";
}

std::string fileExtension(ExportCodec codec) {
    return isProRes(codec) ? "mov" : "mp4";
}

// The comparison ignores case but the path keeps its spelling: for ProRes "Clip.MOV" comes back
// unchanged. A foreign ending is kept and extended, so "Clip.mp4" becomes "Clip.mp4.mov".
std::string withFileExtension(const std::string& path, ExportCodec codec) {
    const std::string wanted = fileExtension(codec);
    std::string extension = std::filesystem::path(path).extension().string();
    // extension() includes the leading dot, which fileExtension leaves out.
    if (!extension.empty()) extension.erase(0, 1);
    // tolower is undefined for negative values, which the bytes of an umlaut can have as plain
    // char, hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == wanted) return path;
    // "Clip." gets "Clip.mov", not "Clip..mov".
    if (!path.empty() && path.back() == '.') return path + wanted;
    return path + "." + wanted;
}

} // namespace kelvaron
