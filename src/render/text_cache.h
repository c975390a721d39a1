// TextCache: the fonts and shaped texts a renderer draws from frame to frame, and the rasterized
// coverage of the shaped texts at their device placement, so that a text standing still costs one
// composite instead of rasterizing its glyph outlines (and their outline strokes) every frame.
//
// Threads: used by the one thread that uses its renderer. Fonts come from the document through
// Fonts, which locks itself.
#pragma once

#include "model/chart_config.h"
#include "render/canvas.h"
#include "render/font.h"
#include "render/text_shaper.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvaron {

class TextCache {
public:
    // Fonts are resolved from `config`, which must outlive the cache.
    explicit TextCache(const ChartConfig& config) : config_(config) {}
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Shaped text of a role at a size. The shape stays valid however long the caller keeps it;
    // count-up numbers make new texts in many frames, so the cache is bounded by emptying it.
    std::shared_ptr<const TextShape> shape(std::string_view text, TextRole role, double size);
    // The font of a role at a size, kept for the cache's life.
    const Font& font(TextRole role, double size);

    // Fills `shape` (or strokes it, with the canvas's line settings) placed by `placed` before the
    // current transform, as Canvas::fillPath or strokePath would: through its kept coverage when
    // the shape came from shape(), straight from its path otherwise.
    void draw(Canvas& ctx, const TextShape& shape, const Affine& placed, bool stroke);

    // Shaped texts held.
    std::size_t shapeCount() const { return shapes_.size(); }

private:
    // A role and size with the size compared bit for bit, so that every size (NaN included) finds
    // its own entry again.
    struct SizedRole {
        TextRole role = TextRole::numbers;
        double size = 0;
        bool operator==(const SizedRole& o) const;
    };
    struct ShapeKey {
        SizedRole sized;
        std::string text;
    };
    struct ShapeKeyView {
        SizedRole sized;
        std::string_view text;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const SizedRole& k) const;
        std::size_t operator()(const ShapeKeyView& k) const;
        std::size_t operator()(const ShapeKey& k) const { return (*this)(ShapeKeyView{k.sized, k.text}); }
    };
    struct KeyEqual {
        using is_transparent = void;
        static ShapeKeyView view(const ShapeKey& k) { return {k.sized, k.text}; }
        static ShapeKeyView view(const ShapeKeyView& k) { return k; }
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return view(a).sized == view(b).sized && view(a).text == view(b).text;
        }
    };

    // Entries keep their shape alive, so a shape's address identifies it for as long as the entry lives.
    struct CoverageKey {
        const TextShape* shape = nullptr;
        bool stroke = false;
        double lineWidth = 0;
        Affine device; // user space of the path → device pixels
        int canvasWidth = 0, canvasHeight = 0;
        bool operator==(const CoverageKey&) const = default;
    };
    struct CoverageKeyHash {
        std::size_t operator()(const CoverageKey& k) const;
    };
    struct CoverageEntry {
        std::shared_ptr<const TextShape> shape;
        std::shared_ptr<const CoverageMask> mask;
    };

    const ChartConfig& config_;
    std::unordered_map<ShapeKey, std::shared_ptr<const TextShape>, KeyHash, KeyEqual> shapes_;
    std::unordered_map<SizedRole, Font, KeyHash> fonts_;
    std::unordered_map<const TextShape*, std::shared_ptr<const TextShape>> shapeIndex_; // shapes of shapes_
    std::unordered_map<CoverageKey, CoverageEntry, CoverageKeyHash> coverage_;
    std::size_t coverageBytes_ = 0;
};

} // namespace kelvaron
