// KeptPictures: the pictures of groups that have stopped changing (a legend row that has come in
// and counted up, the finished pie, the headline at full opacity), as their layer composited them,
// so that later frames draw them with one composite instead of drawing, blurring and compositing.
// A group that spells out its content shares its picture with every renderer of the store (the one
// made after an edit draws an unchanged legend row from its predecessor's picture); the others are
// kept for the renderer that drew them.
//
// Threads: used by one thread at a time.
#pragma once

#include "render/canvas.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

// What a group's pixels depend on besides its placement and alpha (its texts, fonts, sizes,
// colours, outline, shadow, shapes), as bytes compared exactly: values are appended with their
// bits, texts with their length, so that two different contents never give the same bytes.
class GroupContent {
public:
    GroupContent& add(double v) { return raw(&v, sizeof v); }
    GroupContent& add(long v) { return raw(&v, sizeof v); }
    GroupContent& add(bool v) { return raw(&v, sizeof v); }
    GroupContent& add(const char* text) { return add(std::string_view(text)); }
    GroupContent& add(std::string_view text) {
        add(long(text.size()));
        bytes_.append(text);
        return *this;
    }
    GroupContent& add(const Point& p) { return add(p.x).add(p.y); }
    GroupContent& add(const Rect& r) { return add(r.x).add(r.y).add(r.width).add(r.height); }
    GroupContent& add(const RGBColor& c) { return add(c.r).add(c.g).add(c.b); }
    GroupContent& add(const Color& c) { return add(c.r).add(c.g).add(c.b).add(c.a); }
    // Another content as one part of this one.
    GroupContent& add(const GroupContent& part) { return add(std::string_view(part.bytes_)); }

    const std::string& bytes() const { return bytes_; }
    std::string release() { return std::move(bytes_); }

private:
    GroupContent& raw(const void* data, std::size_t size) {
        bytes_.append(static_cast<const char*>(data), size);
        return *this;
    }
    std::string bytes_;
};

// A group at its device placement and alpha with what else its pixels depend on: either its
// spelled-out content (`owner` 0), or the renderer that drew it (`owner` its serial, `content`
// empty), whose document is fixed. The canvas size is the store's (one size at a time).
struct KeptKey {
    GroupKey group;
    Affine device;
    double alpha = 1;
    std::uint64_t owner = 0;
    std::string content;
    bool operator==(const KeptKey&) const = default;
    // The group as the canvas places it now.
    static KeptKey at(const Canvas& ctx, GroupKey group, std::uint64_t owner, std::string content) {
        return {group, ctx.currentTransform(), ctx.alpha(), owner, std::move(content)};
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
