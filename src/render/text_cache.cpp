// TextCache: shaped texts by text and font, and the kept coverage of shaped texts.
#include "render/text_cache.h"

#include <bit>
#include <cstdint>
#include <functional>

namespace kelvaron {

namespace {

void mix(std::size_t& h, std::size_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

} // namespace

// Typefaces compare by address and sizes by their bits, so 0.0 and -0.0 are different sizes here.
// KeyHash hashes the same three properties in the same form; a change to one needs the other
// changed too, or equal keys could land in different buckets.
bool TextCache::sameFont(const Font& a, const Font& b) {
    return a.typeface() == b.typeface() && a.tabularDigits() == b.tabularDigits() &&
           std::bit_cast<std::uint64_t>(a.size()) == std::bit_cast<std::uint64_t>(b.size());
}

std::size_t TextCache::KeyHash::operator()(const ShapeKeyView& k) const {
    std::size_t h = std::hash<std::uint64_t>()(std::bit_cast<std::uint64_t>(k.font.size()));
    mix(h, std::hash<const void*>()(k.font.typeface().get()));
    mix(h, std::size_t(k.font.tabularDigits()));
    mix(h, std::hash<std::string_view>()(k.text));
    return h;
}

std::shared_ptr<const TextShape> TextCache::shape(std::string_view text, const Font& font) {
    // The view borrows the caller's text and font, so a hit copies neither; only a miss builds an
    // owning key.
    const ShapeKeyView key{font, text};
    if (auto hit = shapes_.find(key); hit != shapes_.end()) return hit->second;
    auto made = std::make_shared<const TextShape>(TextShaper::shape(text, font));
    // Count-up numbers make a new text in many frames; the cache is bounded by emptying it whole.
    if (shapes_.size() > 4000) {
        // The test runs before the insert, so the map reaches 4001 entries and the next miss
        // empties it. Both maps go together; a shape the caller still holds is then drawn from its
        // path.
        shapes_.clear();
        shapeIndex_.clear();
    }
    shapes_.emplace(ShapeKey{font, std::string(text)}, made);
    shapeIndex_.emplace(made.get(), made);
    return made;
}

std::size_t TextCache::CoverageKeyHash::operator()(const CoverageKey& k) const {
    std::size_t h = std::hash<const void*>()(k.shape);
    for (double v : {k.lineWidth, k.device.a, k.device.b, k.device.c, k.device.d, k.device.tx, k.device.ty})
        mix(h, std::hash<double>()(v));
    mix(h, std::size_t(k.stroke));
    mix(h, std::size_t(k.canvasWidth) * 65599u + std::size_t(k.canvasHeight));
    return h;
}

void TextCache::draw(Canvas& ctx, const TextShape& shape, const Affine& placed, bool stroke) {
    auto drawPath = [&] {
        if (stroke)
            ctx.strokePath(shape.path, placed);
        else
            ctx.fillPath(shape.path, placed);
    };
    // Finding the address here shows that shape() made it, and yields the shared owner that a
    // coverage entry needs.
    auto indexed = shapeIndex_.find(&shape);
    if (indexed == shapeIndex_.end()) {
        drawPath();
        return;
    }
    // Fills use width 0, so changing the line width does not cost them their entry.
    const CoverageKey key{
        &shape,      stroke,      stroke ? ctx.lineWidth() : 0, ctx.currentTransform().after(placed),
        ctx.width(), ctx.height()};
    auto hit = coverage_.find(key);
    if (hit == coverage_.end()) {
        std::shared_ptr<const CoverageMask> mask = ctx.coverage(shape.path, placed, stroke);
        if (!mask) {
            drawPath();
            return;
        }
        // Count-up numbers and sliding rows make new entries in many frames: bounded by emptying.
        if (coverage_.size() >= 2000 || coverageBytes_ + mask->byteCount() > (std::size_t(64) << 20)) {
            // With 60 MiB held, a 5 MiB mask empties the store first. A single mask above 64 MiB
            // is still kept, alone.
            coverage_.clear();
            coverageBytes_ = 0;
        }
        // Counted before the mask is moved into its entry.
        coverageBytes_ += mask->byteCount();
        hit = coverage_.emplace(key, CoverageEntry{indexed->second, std::move(mask)}).first;
    }
    ctx.fillCoverage(*hit->second.mask, stroke);
}

} // namespace kelvaron
