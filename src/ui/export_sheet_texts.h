// Texts of the export sheet: the German option texts and captions of its pickers, the length line,
// the progress label, and the rule that gives a chosen destination the codec's file extension.
#pragma once

#include "export/export_settings.h"
#include "model/chart_config.h"

#include <cstdint>
#include <string>

namespace kelvaron {

// Option texts of the pickers, e.g. "ProRes 422 HQ (.mov)", "Straight (empfohlen)", "29,97".
std::string optionText(ExportCodec codec);
std::string optionText(AlphaMode mode);
std::string optionText(FrameRate rate);

// The caption under the codec picker: what the selected codec is good for, or, whatever the codec,
// why a transparent background needs ProRes 4444.
std::string codecCaption(ExportCodec codec, bool transparent);

// "5,00 s · 125 Bilder": the clip length in seconds with two decimals and its frame count.
std::string lengthText(double seconds, std::int64_t frames);

// "Rendere … 42 %" for a progress from 0 to 1, the percentage cut towards zero.
std::string progressText(double progress);
// The whole percentage of a progress, cut towards zero and kept within 0 … 100. A fraction of
// frames that lands a hair below a whole percent in binary (29 / 100 × 100 = 28.999…) still counts
// as that percent, so the label never lags one step behind the frames written.
int progressPercent(double progress);

// The file extension of a codec's container without the dot: "mov" for ProRes, else "mp4".
std::string fileExtension(ExportCodec codec);
// The destination as written: a name whose extension is not the codec's (none, or another one)
// gets the codec's extension appended, so the container always matches the file name.
std::string withFileExtension(const std::string& path, ExportCodec codec);

} // namespace kelvaron
