// KeptPictures: the pictures of groups that have stopped changing (a legend row that has come in
// and counted up, the finished pie, the headline at full opacity), as their layer composited them,
// so that later frames draw them with one composite instead of drawing, blurring and compositing.
//
// Threads: used by the one thread that uses its renderer.
#pragma once

#include "render/canvas.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace kelvaron {

// The groups a renderer keeps. `index` tells groups of one kind apart (the row, item or point; for
// a run of settled groups what the run holds).
enum class KeptGroup { pie, bars, line, headline, source, center, row, item, label, value, legend, run };

struct GroupKey {
    KeptGroup group = KeptGroup::pie;
    long index = 0;
    bool operator==(const GroupKey&) const = default;
};

// A group at its device placement and alpha: everything its pixels depend on besides the
// document (fixed for a renderer) and the canvas size (the store holds one size at a time).
struct KeptKey {
    GroupKey group;
    Affine device;
    double alpha = 1;
    bool operator==(const KeptKey&) const = default;
    // The group as the canvas places it now.
    static KeptKey at(const Canvas& ctx, GroupKey group) {
        return {group, ctx.currentTransform(), ctx.alpha()};
    }
};

class KeptPictures {
public:
    KeptPictures() = default;
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;

    // Draws the picture kept for `key` and returns true, or returns false. A canvas of another
    // size than the pictures' empties the store first.
    bool draw(Canvas& ctx, const KeptKey& key);
    // Keeps `picture` (none is ignored) for `key`, replacing the one kept for it. With
    // `replacesKind` the pictures of every group of the same kind go (a newer picture of a run of
    // groups makes the older runs useless). Memory is bounded by emptying the store.
    void keep(const Canvas& ctx, const KeptKey& key, std::shared_ptr<const LayerPicture> picture,
              bool replacesKind);

    std::size_t count() const { return pictures_.size(); }

    // While paused, groups are neither kept nor drawn from kept pictures: for groups drawn inside
    // a layer that is kept as a whole.
    bool paused() const { return paused_; }
    class Pause {
    public:
        explicit Pause(KeptPictures& kept) : kept_(kept), was_(kept.paused_) { kept.paused_ = true; }
        ~Pause() { kept_.paused_ = was_; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        KeptPictures& kept_;
        bool was_;
    };

private:
    struct KeyHash {
        std::size_t operator()(const KeptKey& k) const;
    };
    void clear();

    std::unordered_map<KeptKey, std::shared_ptr<const LayerPicture>, KeyHash> pictures_;
    std::size_t bytes_ = 0;
    int width_ = 0, height_ = 0; // the canvas size the pictures belong to
    bool paused_ = false;
};

} // namespace kelvaron
