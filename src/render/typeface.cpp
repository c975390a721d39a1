// Typeface loading (file into memory, HarfBuzz face and font), glyph outlines and the check that a
// file is a complete OpenType/TrueType font.
#include "render/typeface.h"

#include <array>
#include <fstream>
#include <hb-ot.h>
#include <hb.h>

namespace kelvaron {

namespace {

// Collects HarfBuzz's drawing callbacks into a Path (font units, y up).
void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    // `data` is the Path that glyph_ hands to hb_font_get_glyph_shape. All five callbacks cast it
    // back unchecked, so these draw functions must be given a Path and nothing else.
    static_cast<Path*>(data)->moveTo({x, y});
}
void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    static_cast<Path*>(data)->lineTo({x, y});
}
void quadTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
    static_cast<Path*>(data)->quadTo({cx, cy}, {x, y});
}
void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
             float x, float y, void*) {
    static_cast<Path*>(data)->cubicTo({c1x, c1y}, {c2x, c2y}, {x, y});
}
void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    static_cast<Path*>(data)->close();
}

hb_draw_funcs_t* pathDrawFuncs() {
    // Made once and immutable, so every thread may draw with it.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        // The two nulls are the callback's user data and its destroy function: the target Path
        // comes with each draw call instead, so one set of functions serves every glyph.
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// Font files are big-endian: the bytes 00 01 00 00 give 0x00010000. Each byte is widened before
// the shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const unsigned char* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

// Packs four characters in the order be32 reads them, so 'OTTO' is 0x4F54544F. The step through
// uint8_t keeps a negative char from spreading its sign into the upper bits.
constexpr std::uint32_t tag(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
           std::uint32_t(std::uint8_t(c)) << 8 | std::uint8_t(d);
}

// True only when all `count` bytes were read. A failed seek or a short read leaves the stream in a
// failed state, so callers give up at the first false.
bool readAt(std::ifstream& in, std::uint64_t offset, unsigned char* out, std::size_t count) {
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(out), std::streamsize(count));
    return in.gcount() == std::streamsize(count);
}

// One table directory (sfnt header plus records) at `offset`: every table inside the file.
bool tableDirectoryInside(std::ifstream& in, std::uint64_t offset, std::uint64_t fileSize) {
    unsigned char header[12];
    if (!readAt(in, offset, header, sizeof header)) return false;
    std::uint32_t version = be32(header);
    if (version != 0x00010000 && version != tag('O', 'T', 'T', 'O') && version != tag('t', 'r', 'u', 'e'))
        return false;
    unsigned tables = be16(header + 4);
    if (tables == 0) return false;
    // The table count has 16 bits, so even a nonsense header asks for at most 65535 · 16 bytes,
    // about 1 MB.
    std::string records(std::size_t(tables) * 16, '\0');
    if (!readAt(in, offset + 12, reinterpret_cast<unsigned char*>(records.data()), records.size()))
        return false;
    for (unsigned i = 0; i < tables; ++i) {
        auto* r = reinterpret_cast<const unsigned char*>(records.data()) + i * 16;
        // Summed in 64 bits: start 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass. Starts count from the beginning of the file, also for a font inside a collection.
        std::uint64_t start = be32(r + 8), length = be32(r + 12);
        if (start + length > fileSize) return false;
    }
    return true;
}

} // namespace

bool isWellFormedFontFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec || size < 12) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    unsigned char header[12];
    if (!readAt(in, 0, header, sizeof header)) return false;
    if (be32(header) != tag('t', 't', 'c', 'f')) return tableDirectoryInside(in, 0, size);
    // A collection: a header with the offsets of its fonts, each with its own table directory.
    std::uint32_t fonts = be32(header + 8);
    // The limit keeps the offset list below at 16 KB or less.
    if (fonts == 0 || fonts > 4096) return false;
    std::string offsets(std::size_t(fonts) * 4, '\0');
    if (!readAt(in, 12, reinterpret_cast<unsigned char*>(offsets.data()), offsets.size())) return false;
    for (std::uint32_t i = 0; i < fonts; ++i) {
        // One bad font refuses the whole collection, whichever face is wanted.
        if (!tableDirectoryInside(in, be32(reinterpret_cast<const unsigned char*>(offsets.data()) + i * 4),
                                  size))
            return false;
    }
    return true;
}

std::shared_ptr<const Typeface> Typeface::load(const std::filesystem::path& file, unsigned index,
                                               std::string postScriptName) {
    if (!isWellFormedFontFile(file)) return nullptr;
    // On the heap because the blob uses these bytes in place, long after this function returns.
    auto bytes = std::make_unique<std::string>();
    {
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(file, ec);
        if (ec || size == 0 || size > 0xFFFFFFFFu) return nullptr;
        std::ifstream in(file, std::ios::binary);
        if (!in) return nullptr;
        bytes->resize(std::size_t(size));
        in.read(bytes->data(), std::streamsize(size));
        // A file that shrank since it was measured is refused like a truncated one.
        if (in.gcount() != std::streamsize(size)) return nullptr;
    }
    // Taken before the call below: arguments are evaluated in no fixed order, so `bytes` could
    // already be released when read there.
    const char* data = bytes->data();
    unsigned length = unsigned(bytes->size());
    hb_blob_t* blob = hb_blob_create(data, length, HB_MEMORY_MODE_READONLY, bytes.release(),
                                     [](void* owned) { delete static_cast<std::string*>(owned); });

    // From here on an early return runs the destructor, which frees whatever handles are set so
    // far.
    std::shared_ptr<Typeface> face(new Typeface);
    face->file_ = file;
    face->index_ = index;
    face->postScriptName_ = std::move(postScriptName);
    static std::atomic<std::uint64_t> serials{0};
    // Counts up before use, so the first typeface gets 1 and 0 remains the mark of one without a
    // serial.
    face->serial_ = ++serials;
    face->blob_ = blob;
    face->face_ = hb_face_create(blob, index);
    face->glyphCount_ = hb_face_get_glyph_count(face->face_);
    if (face->glyphCount_ == 0) return nullptr;
    face->unitsPerEm_ = hb_face_get_upem(face->face_);
    if (face->unitsPerEm_ == 0) face->unitsPerEm_ = 1000;
    hb_face_make_immutable(face->face_);

    face->font_ = hb_font_create(face->face_);
    // Must come before the font is made immutable, as HarfBuzz ignores setters afterwards. With
    // 2048 units per em, an advance of half an em comes out as 1024.
    hb_font_set_scale(face->font_, int(face->unitsPerEm_), int(face->unitsPerEm_));
    hb_font_make_immutable(face->font_);

    hb_position_t v = 0;
    hb_ot_metrics_get_position_with_fallback(face->font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v);
    face->ascender_ = v;
    hb_ot_metrics_get_position_with_fallback(face->font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v);
    // Fonts store the descender below the baseline as a negative number: -500 becomes 500.
    face->descender_ = -double(v);
    hb_ot_metrics_get_position_with_fallback(face->font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &v);
    face->capHeight_ = v;
    face->weightClass_ = hb_style_get_value(face->font_, HB_STYLE_TAG_WEIGHT);
    face->italic_ = hb_style_get_value(face->font_, HB_STYLE_TAG_ITALIC) > 0.5f;

    // The trailing () starts every slot at null, which glyph_ reads as "not drawn yet" and the
    // destructor deletes harmlessly.
    face->glyphs_.reset(new std::atomic<const Glyph*>[face->glyphCount_]());
    return face;
}

Typeface::~Typeface() {
    if (glyphs_) {
        // Relaxed is enough: the last owner is gone, so no other thread fills slots any more.
        for (unsigned i = 0; i < glyphCount_; ++i) delete glyphs_[i].load(std::memory_order_relaxed);
    }
    if (font_) hb_font_destroy(font_);
    if (face_) hb_face_destroy(face_);
    if (blob_) hb_blob_destroy(blob_);
}

bool Typeface::hasGlyph(char32_t c) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's "missing character" box, so it does not count as having the character.
    return hb_font_get_nominal_glyph(font_, c, &glyph) && glyph != 0;
}

std::shared_ptr<const Typeface::Shaping> Typeface::cachedShaping(const std::string& key) const {
    std::lock_guard guard(shapingMutex_);
    auto it = shapings_.find(key);
    // The caller shares ownership, so its shaping outlives a later clear of the cache.
    return it == shapings_.end() ? nullptr : it->second;
}

void Typeface::storeShaping(std::string key, std::shared_ptr<const Shaping> shaping) const {
    std::lock_guard guard(shapingMutex_);
    if (shapings_.size() >= kShapingCacheSize) shapings_.clear();
    // When two threads shaped the same line, emplace keeps the entry already there.
    shapings_.emplace(std::move(key), std::move(shaping));
}

// The reference stays valid for the typeface's life, because a filled slot is never replaced.
const Typeface::Glyph& Typeface::glyph_(std::uint32_t glyph) const {
    static const Glyph empty;
    if (glyph >= glyphCount_) return empty;
    std::atomic<const Glyph*>& slot = glyphs_[glyph];
    // Acquire pairs with the release of the exchange below, so a thread that sees the pointer also
    // sees the finished outline and bounds.
    if (const Glyph* known = slot.load(std::memory_order_acquire)) return *known;
    auto* made = new Glyph;
    hb_font_get_glyph_shape(font_, glyph, pathDrawFuncs(), &made->outline);
    // Computed before publishing: once in the slot, the glyph is read by other threads without a
    // lock.
    made->bounds = made->outline.bounds();
    // Two threads may draw the same glyph at once: the first to publish wins, the other's copy goes.
    const Glyph* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
        delete made;
        // The failed exchange has put the winner's pointer into `expected`.
        return *expected;
    }
    return *made;
}

} // namespace kelvaron
