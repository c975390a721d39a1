// FontLibrary: the process's font system on fontconfig. Registers font files for this process only,
// lists every usable face, finds faces by PostScript name, the system interface font and fallback
// fonts for characters, and loads their typefaces. The font service Fonts builds on it.
#pragma once

#include "render/typeface.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelvaron::FontLibrary {

// Threads: every function may be called from any thread. The library keeps its fontconfig
// configuration, its registrations and caches behind one internal mutex of its own, which it never
// holds while calling out; Fonts may call in while holding Fonts::lock() (never the other way round).

// One face as fontconfig describes it.
struct FaceRecord {
    std::string family;        // the first family name (the typographic one)
    std::string displayFamily; // the family name in the user's language, else `family`
    std::string postScriptName;
    std::string style; // the first style name; empty when the face has none
    double weight = 0; // −1 … 1, see weightTrait
    double width = 0;  // −1 … 1, see widthTrait
    bool slanted = false;
    std::string file;
    unsigned index = 0;
    bool operator==(const FaceRecord&) const = default;
};

// The weight of a face on the −1 … 1 scale of the design, from fontconfig's weight:
// OpenType classes 100 → −0.8, 200 → −0.6, 300 → −0.4, 400 → 0, 500 → 0.23, 600 → 0.3, 700 → 0.4,
// 800 → 0.56, 900 → 0.62, linear between and clamped outside.
double weightTrait(double fontconfigWeight);
// (fontconfig width − 100) / 100, clamped to −1 … 1 (normal 100 → 0, condensed 75 → −0.25).
double widthTrait(double fontconfigWidth);

// Registers a font file for this process. False when it is already registered, is not a complete
// font file, or fontconfig refuses it; nothing is installed outside the process.
bool registerFile(const std::filesystem::path& file);
// Removes a registered file. fontconfig cannot drop one file, so the process's application font set
// is rebuilt from the remaining files. Fonts already made from the file keep working.
void unregisterFile(const std::filesystem::path& file);
bool isRegistered(const std::filesystem::path& file);

// Every face the process can use (system fonts and registered files), in fontconfig's order.
std::vector<FaceRecord> listFaces();

// The family names of the faces in a font file (unsorted, possibly repeated); empty when the file is
// not a complete, readable font file.
std::vector<std::string> familiesInFile(const std::filesystem::path& file);

// The typeface whose PostScript name is exactly `postScriptName`, or null. Loaded once, then cached.
std::shared_ptr<const Typeface> faceNamed(const std::string& postScriptName);
// fontconfig's match for "sans-serif", the interface font of the desktop; null only on a machine
// without any usable font.
std::shared_ptr<const Typeface> systemInterfaceFace();
// A typeface that has a glyph for `c`, close in weight and slant to `like`; null when none has.
std::shared_ptr<const Typeface> fallbackFace(char32_t c, const Typeface& like);

// Picks up fonts installed in or removed from the system since the configuration was made.
void refreshSystemFonts();

} // namespace kelvaron::FontLibrary
