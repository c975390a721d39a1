// Shaping of one line with HarfBuzz: characters split into runs by bidirectional level and by the
// font that has them (fallback fonts from the font library), each run shaped in context; outlines
// from the typefaces' glyph caches.
#include "render/text_shaper.h"

#include "render/font_library.h"

#include <algorithm>
#include <cmath>
#include <hb.h>
#include <limits>
#include <memory>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace kelvaron {

namespace {

// One HarfBuzz buffer per thread, reused: making one per call costs more than shaping a label.
hb_buffer_t* threadBuffer() {
    struct Holder {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(buffer); }
    };
    thread_local Holder holder;
    return holder.buffer;
}

// The code points of the text as they are shaped.
std::vector<std::uint32_t> codePoints(std::string_view text) {
    std::vector<std::uint32_t> cps;
    cps.reserve(text.size());
    auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0, n = std::int32_t(text.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, n, c);
        if (c >= 0x20 && c < 0x7F) {
            // Printable ASCII, most of every label: nothing to map.
        } else if (c == '\t') {
            c = ' ';
        } else if (u_charType(c) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029) {
            // A line of a label has no line breaks: such characters take no room, as zero-width spaces.
            c = 0x200B;
        }
        cps.push_back(std::uint32_t(c));
    }
    return cps;
}

// Characters that belong to the glyph of the character before them and take its font.
bool attachesToPrevious(std::uint32_t c) {
    int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
           u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_MODIFIER);
}

bool isRightToLeft(std::uint32_t c) {
    if (c < 0x590) return false; // Latin, Greek, Cyrillic, Armenian: no right-to-left letters below Hebrew
    UCharDirection d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_RIGHT_TO_LEFT_EMBEDDING ||
           d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_RIGHT_TO_LEFT_ISOLATE;
}

struct Span {
    std::size_t start = 0, length = 0;
    bool rtl = false;
};

// Runs of one direction in visual order (one left-to-right run for text without right-to-left
// characters, the common case, which needs no bidirectional analysis).
std::vector<Span> directionRuns(const std::vector<std::uint32_t>& cps) {
    if (std::none_of(cps.begin(), cps.end(), isRightToLeft)) return {{0, cps.size(), false}};
    std::vector<UChar> utf16;
    std::vector<std::size_t> toCodePoint;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        UChar unit[2];
        int32_t len = 0;
        UBool error = false;
        U16_APPEND(unit, len, 2, UChar32(cps[i]), error);
        (void)error; // two units always hold one code point
        for (int32_t k = 0; k < len; ++k) {
            utf16.push_back(unit[k]);
            toCodePoint.push_back(i);
        }
    }
    toCodePoint.push_back(cps.size());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), ubidi_close);
    ubidi_setPara(bidi.get(), utf16.data(), int32_t(utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
    if (U_FAILURE(status) || count <= 0) return {{0, cps.size(), false}};
    std::vector<Span> spans;
    for (int32_t r = 0; r < count; ++r) {
        int32_t start = 0, length = 0;
        UBiDiDirection dir = ubidi_getVisualRun(bidi.get(), r, &start, &length);
        std::size_t from = toCodePoint[std::size_t(start)], to = toCodePoint[std::size_t(start + length)];
        if (to > from) spans.push_back({from, to - from, dir == UBIDI_RTL});
    }
    return spans;
}

struct FontSpan {
    std::size_t start = 0, length = 0;
    std::shared_ptr<const Typeface> face;
};

// Splits a span (logical order) into pieces by the typeface that has their characters.
std::vector<FontSpan> fontRuns(const std::vector<std::uint32_t>& cps, const Span& span,
                               const std::shared_ptr<const Typeface>& primary) {
    std::vector<FontSpan> runs;
    for (std::size_t i = span.start; i < span.start + span.length; ++i) {
        std::uint32_t c = cps[i];
        const bool afterPrimary = runs.empty() || runs.back().face == primary;
        if (afterPrimary &&
            (c == 0x200B || primary->hasGlyph(c) || (!runs.empty() && attachesToPrevious(c)))) {
            // The common case: the requested font has the character and the one before it.
            if (runs.empty())
                runs.push_back({i, 1, primary});
            else
                ++runs.back().length;
            continue;
        }
        std::shared_ptr<const Typeface> face = primary;
        if (!runs.empty() && attachesToPrevious(c)) {
            face = runs.back().face;
        } else if (c != 0x200B && !primary->hasGlyph(c)) {
            if (auto fallback = FontLibrary::fallbackFace(c, *primary)) face = std::move(fallback);
        }
        if (!runs.empty() && runs.back().face == face) {
            ++runs.back().length;
        } else {
            runs.push_back({i, 1, std::move(face)});
        }
    }
    return runs;
}

// The smallest rectangle holding both, also when one is a line or a point (Rect::united skips
// rectangles without area, such as the bounds of a hyphen drawn as a hairline).
Rect unite(const Rect& a, const Rect& b) {
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

} // namespace

namespace TextShaper {

TextLine line(std::string_view text, const Font& font) {
    TextLine out;
    if (font.isNull() || text.empty()) return out;
    const std::shared_ptr<const Typeface>& primary = font.typeface();
    out.ascent = font.ascent();
    out.descent = font.descent();
    double pen = 0;
    // Places glyphs shaped in font units on the line at the pen, at the font's size.
    auto place = [&](const Font& runFont, const Typeface::Shaping& shaped) {
        GlyphRun run;
        run.font = runFont;
        const double k = runFont.scale();
        const std::size_t count = shaped.glyphs.size();
        run.glyphs = shaped.glyphs;
        run.positions.reserve(count);
        const double start = pen;
        for (std::size_t g = 0; g < count; ++g) {
            run.positions.push_back({pen + shaped.xOffsets[g] * k, shaped.yOffsets[g] * k});
            pen += shaped.advances[g] * k;
        }
        run.width = pen - start;
        if (runFont.typeface() != primary) {
            out.ascent = std::max(out.ascent, runFont.ascent());
            out.descent = std::max(out.descent, runFont.descent());
        }
        out.runs.push_back(std::move(run));
    };

    // Most texts are shaped again and again (measured at several sizes, drawn every frame): a line
    // set in the requested font alone is kept by its typeface, independent of the size.
    std::string key(1, font.tabularDigits() ? 't' : 'p');
    key.append(text);
    if (auto known = primary->cachedShaping(key)) {
        place(font, *known);
        out.width = pen;
        return out;
    }

    const std::vector<std::uint32_t> cps = codePoints(text);
    const hb_feature_t tabular{HB_TAG('t', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_buffer_t* buffer = threadBuffer();
    std::shared_ptr<const Typeface::Shaping> single;
    const std::vector<Span> spans = directionRuns(cps);
    for (const Span& span : spans) {
        std::vector<FontSpan> pieces = fontRuns(cps, span, primary);
        if (span.rtl) std::reverse(pieces.begin(), pieces.end());
        for (const FontSpan& piece : pieces) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_codepoints(buffer, cps.data(), int(cps.size()), unsigned(piece.start),
                                     int(piece.length));
            hb_buffer_set_direction(buffer, span.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buffer);
            unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
            if (piece.start == 0) flags |= HB_BUFFER_FLAG_BOT;
            if (piece.start + piece.length == cps.size()) flags |= HB_BUFFER_FLAG_EOT;
            hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
            hb_shape(piece.face->hbFont(), buffer, font.tabularDigits() ? &tabular : nullptr,
                     font.tabularDigits() ? 1 : 0);

            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            auto shaped = std::make_shared<Typeface::Shaping>();
            shaped->glyphs.reserve(count);
            shaped->advances.reserve(count);
            shaped->xOffsets.reserve(count);
            shaped->yOffsets.reserve(count);
            for (unsigned g = 0; g < count; ++g) {
                shaped->glyphs.push_back(infos[g].codepoint);
                shaped->advances.push_back(positions[g].x_advance);
                shaped->xOffsets.push_back(positions[g].x_offset);
                shaped->yOffsets.push_back(positions[g].y_offset);
            }
            place(piece.face == primary ? font : Font(piece.face, font.size(), font.tabularDigits()),
                  *shaped);
            if (spans.size() == 1 && pieces.size() == 1 && piece.face == primary) single = std::move(shaped);
        }
    }
    if (single) primary->storeShaping(std::move(key), std::move(single));
    out.width = pen;
    return out;
}

double width(std::string_view text, const Font& font) {
    return line(text, font).width;
}

TextShape shape(std::string_view text, const Font& font) {
    const double everything = std::numeric_limits<double>::infinity();
    return shape(line(text, font), -everything, everything);
}

TextShape shape(const TextLine& l, double minX, double maxX) {
    TextShape out;
    out.width = l.width;
    struct Placed {
        const Path* outline;
        Affine transform;
    };
    std::vector<Placed> placed;
    std::size_t verbs = 0, points = 0;
    for (const GlyphRun& run : l.runs) {
        const Typeface& face = *run.font.typeface();
        const double k = run.font.scale();
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            if (!(run.positions[i].x >= minX && run.positions[i].x <= maxX)) continue;
            const Path& outline = face.glyphOutline(run.glyphs[i]);
            if (outline.isEmpty()) continue;
            // Font units (y up) to points on the y-down canvas, at the glyph's place on the line.
            const Point at = run.positions[i];
            const Affine toLine{k, 0, 0, -k, at.x, -at.y};
            placed.push_back({&outline, toLine});
            verbs += outline.verbs().size();
            points += outline.points().size();
            // A scale and a move keep tight bounds tight, so the glyphs' cached bounds add up to the
            // path's own without walking its curves again.
            const Rect& b = face.glyphBounds(run.glyphs[i]);
            Point p0 = toLine.apply({b.minX(), b.minY()}), p1 = toLine.apply({b.maxX(), b.maxY()});
            Rect moved{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x),
                       std::abs(p1.y - p0.y)};
            out.bounds = placed.size() == 1 ? moved : unite(out.bounds, moved);
        }
    }
    out.path.reserve(verbs, points);
    for (const Placed& p : placed) out.path.append(*p.outline, p.transform);
    return out;
}

} // namespace TextShaper

} // namespace kelvaron
