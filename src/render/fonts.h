// Fonts: the font service of the program. Registers font files for this process, imports a user's
// font file, builds the catalogue of families and faces, chooses the face for a weight and resolves
// the fonts of documents, with the default family "Source Sans Pro" and the interface font last.
#pragma once

#include "model/chart_config.h"
#include "render/font.h"
#include "render/font_family.h"
#include "render/font_library.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvaron {

enum class FontWeight { regular, semibold, bold };

// The weight a text role is set in when the document names no face for it.
FontWeight weightOf(TextRole role);

std::string_view rawValue(FontWeight w);
// Exactly "regular", "semibold" or "bold"; anything else gives none.
template <> std::optional<FontWeight> fromRawValue<FontWeight>(std::string_view text);

// Threads: every function may be called from any thread. `lock()` is one non-recursive mutex
// guarding the catalogue, its index and the cache of resolved fonts. family(), resolvedFont(),
// invalidateCatalog() and importFont() (which invalidates) take it themselves and must not be called
// with it held; loadCatalog() must be called with it held. The other functions take no lock of Fonts
// (the font library below keeps its own, always taken after this one) and may be called either way.
namespace Fonts {

// The error of importFont when a file holds no readable font: "„name“ enthält keine lesbare Schrift."
class ImportError : public std::runtime_error {
public:
    enum class Kind { noFonts };
    static ImportError noFonts(std::string fileName);
    Kind kind() const { return kind_; }
    const std::string& fileName() const { return fileName_; }

private:
    ImportError(Kind kind, std::string fileName, const std::string& message)
        : std::runtime_error(message), kind_(kind), fileName_(std::move(fileName)) {}
    Kind kind_;
    std::string fileName_;
};

// A failure of the file system while importing (creating the fonts folder or copying the file), with
// a German description as what() and the system's error code.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::error_code code) : std::runtime_error(message), code_(code) {}
    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

// The extensions of font files, lower case: "otf", "ttf", "ttc", "otc".
bool isFontFileExtension(std::string_view extension);

// Registers the program's resource folder "Fonts" (resources/Fonts beside the executable) and the
// user fonts folder for this process. Reports nothing; unreadable folders and files are skipped.
void registerBundled();
// The program's resource folder "Fonts", or none when the program has no resource folder.
std::optional<std::filesystem::path> bundledFontsDirectory();
// "Kelvaron/Fonts" in $XDG_DATA_HOME, else in ~/.local/share. Not created here.
std::filesystem::path userFontsDirectory();

// Copies a font file into the user fonts folder (replacing an older file of the same name),
// registers it and invalidates the catalogue. Returns the file's family names, sorted. Throws
// ImportError when the file holds no readable font (nothing is copied), FileError when the folder
// cannot be made or the copy fails (an older file of the same name then stays as it was).
std::vector<std::string> importFont(const std::filesystem::path& from);

std::mutex& lock();
// The catalogue: every family the process can use, in the user's localized standard order.
// The caller must hold lock(). Built on first use and kept until invalidateCatalog().
std::vector<FontFamily> loadCatalog();
// The catalogue from raw face records (loadCatalog applies it to the faces fontconfig lists):
// hidden names (".…") and faces without family or PostScript name skipped, duplicates removed,
// faces and families sorted. Pure.
std::vector<FontFamily> catalogFrom(const std::vector<FontLibrary::FaceRecord>& records);
// The family whose name equals `name` exactly. Takes the lock.
std::optional<FontFamily> family(std::string_view name);
// The face of a list that best matches a weight (upright faces preferred); none for an empty list.
std::optional<FontFace> face(FontWeight weight, const std::vector<FontFace>& faces);
// The font of a family at a weight, or of the face named `style` when the family has it. None when
// the catalogue lacks the family. Resolutions are cached until invalidateCatalog(). Takes the lock.
std::optional<Font> resolvedFont(FontWeight weight, double size, std::string_view family,
                                 const std::optional<std::string>& style = std::nullopt);
// The first of the weight's Source Sans faces that exists, else the interface font of the desktop in
// its regular weight. Never fails; a null font only on a machine without any font.
Font defaultFont(FontWeight weight, double size);
bool isSourceSansAvailable();
// Drops the catalogue and the caches; the next use rebuilds them. Takes the lock.
void invalidateCatalog();

} // namespace Fonts

} // namespace kelvaron
