// RendererCache: what the renderers of a document keep beyond their own life, so that the renderer
// made after an edit starts where its predecessor left off: shaped texts and their rasterized
// coverage, the pictures of settled groups whose content the edit did not change, the halo of a
// pie's complete slices, and the canvas's working memory (blur planes, layer pixels) sized for the
// frame. Every entry is keyed by what it really depends on (a text and its font; a group's content,
// placement and alpha; a path; the canvas size), never by the document as a whole, so nothing a
// renderer takes from it shows: its frames are the frames a renderer with empty caches draws.
// Memory is bounded per store (see TextCache and KeptPictures).
//
// Ownership and threads: whoever replaces its renderer on every edit (the preview's owner) keeps
// one cache and hands it to each new renderer through ChartFactory; renderers hold it shared, so it
// lives as long as the last of them. It is used by one thread at a time: renderers that share a
// cache must never draw at the same time. Making a renderer takes only a serial (atomic), so a new
// renderer may be made on one thread while the one it replaces still draws on another. Each export
// worker's renderer keeps a cache of its own.
#pragma once

#include "render/canvas.h"
#include "render/kept_pictures.h"
#include "render/path.h"
#include "render/text_cache.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvaron {

// The fill and the stroke coverage of one path that many frames draw alike (the halo of a pie's
// complete slices), for the path itself, its stroke width, placement and canvas size.
struct KeptCoverage {
    Path path;
    double lineWidth = 0;
    Affine device;
    int width = 0, height = 0;
    std::shared_ptr<const CoverageMask> fill, stroke;
};

class RendererCache {
public:
    RendererCache() = default;
    RendererCache(const RendererCache&) = delete;
    RendererCache& operator=(const RendererCache&) = delete;

    TextCache& text() { return text_; }
    KeptPictures& kept() { return kept_; }
    CanvasWorkspace& workspace() { return workspace_; }
    // One path's kept coverage (ChartRenderer's halo of complete slices).
    KeptCoverage& halo() { return halo_; }

    // A number no other renderer of this cache has: it names the pictures a renderer keeps for
    // itself alone (groups whose content it does not spell out).
    std::uint64_t newRendererSerial() { return ++serials_; }

private:
    TextCache text_;
    KeptPictures kept_;
    CanvasWorkspace workspace_;
    KeptCoverage halo_;
    std::atomic<std::uint64_t> serials_{0};
};

} // namespace kelvaron
