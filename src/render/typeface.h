// Typeface: one face of a font file loaded into memory with its HarfBuzz face and font, shared by
// every Font of that face at any size. Immutable once loaded but for its thread-safe caches of glyph
// outlines and shaped lines, so any thread may shape and draw with it.
#pragma once

#include "render/path.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace kelvaron {

class Typeface {
public:
    // Loads face `index` of a font file. The whole file is read into memory, so a file that is later
    // replaced, truncated or deleted cannot affect fonts already made from it. Null when the file
    // cannot be read, is not an OpenType/TrueType file whose tables lie inside it, or the face has no
    // glyphs. `postScriptName` is the name the font service knows the face by.
    static std::shared_ptr<const Typeface> load(const std::filesystem::path& file, unsigned index,
                                                std::string postScriptName);

    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    const std::string& postScriptName() const { return postScriptName_; }
    // Tells this typeface apart from every other one loaded in the process, also from a later one
    // loaded from the same file (a font imported again): what was drawn with it can be named by it.
    std::uint64_t serial() const { return serial_; }
    const std::filesystem::path& file() const { return file_; }
    unsigned index() const { return index_; }

    // The HarfBuzz font at a scale of one unit per font unit (so positions are in font units).
    // Immutable: HarfBuzz allows shaping and drawing with it from several threads at once.
    hb_font_t* hbFont() const { return font_; }
    unsigned unitsPerEm() const { return unitsPerEm_; }
    unsigned glyphCount() const { return glyphCount_; }

    // Whether the character map has a glyph for the character.
    bool hasGlyph(char32_t c) const;

    // Vertical metrics in font units, positive distances from the baseline.
    double ascender() const { return ascender_; }
    double descender() const { return descender_; }
    double capHeight() const { return capHeight_; }
    // OpenType weight class (100 … 900) and whether the face is italic, for choosing fallback fonts.
    double weightClass() const { return weightClass_; }
    bool isItalic() const { return italic_; }

    // The outline of a glyph in font units, y up, origin at the glyph origin. Made on first use and
    // kept for the life of the typeface; safe to call from several threads (a lock-free slot per
    // glyph). Glyphs without outline (spaces) and ids out of range give an empty path.
    const Path& glyphOutline(std::uint32_t glyph) const { return glyph_(glyph).outline; }
    // The tight bounds of that outline (the zero rectangle for an empty one), kept with it.
    const Rect& glyphBounds(std::uint32_t glyph) const { return glyph_(glyph).bounds; }

    // Glyphs of a whole line set in this typeface alone, in font units, independent of the size.
    struct Shaping {
        std::vector<std::uint32_t> glyphs;
        std::vector<std::int32_t> advances, xOffsets, yOffsets;
    };
    // A cache of shaped lines, so that a text measured at many sizes (fitting a label) or shaped
    // again (every frame of a renderer) is shaped once. Thread-safe; at most `kShapingCacheSize`
    // entries, emptied as a whole when full. Keys are made by the shaper.
    static constexpr std::size_t kShapingCacheSize = 4096;
    std::shared_ptr<const Shaping> cachedShaping(const std::string& key) const;
    void storeShaping(std::string key, std::shared_ptr<const Shaping> shaping) const;

private:
    struct Glyph {
        Path outline;
        Rect bounds;
    };

    Typeface() = default;
    const Glyph& glyph_(std::uint32_t glyph) const;

    std::filesystem::path file_;
    unsigned index_ = 0;
    std::string postScriptName_;
    std::uint64_t serial_ = 0;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    unsigned unitsPerEm_ = 1000;
    unsigned glyphCount_ = 0;
    double ascender_ = 0, descender_ = 0, capHeight_ = 0;
    double weightClass_ = 400;
    bool italic_ = false;
    mutable std::unique_ptr<std::atomic<const Glyph*>[]> glyphs_;
    mutable std::mutex shapingMutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Shaping>> shapings_;
};

// Whether the bytes of a file start an OpenType/TrueType font (or collection) whose table directory
// lies wholly inside the file. Cuts off truncated and foreign files before any font library sees them.
bool isWellFormedFontFile(const std::filesystem::path& file);

} // namespace kelvaron
