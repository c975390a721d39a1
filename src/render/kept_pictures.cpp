// KeptPictures: the store of settled groups' pictures, one canvas size at a time.
#include "render/kept_pictures.h"

#include <functional>

namespace kelvaron {

// Feeds every field that the key's equality compares. Doubles go through std::hash, which gives
// 0.0 and -0.0 one hash, as equality needs; hashing their bits would break that.
std::size_t KeptPictures::KeyHash::operator()(const KeptKey& k) const {
    std::size_t h = std::hash<long>()(k.group.index) * 31 + std::size_t(k.group.group);
    const Affine& t = k.device;
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty, k.alpha})
        h ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    for (std::size_t v : {std::hash<std::uint64_t>()(k.owner), std::hash<std::string>()(k.content)})
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

void KeptPictures::clear() {
    pictures_.clear();
    bytes_ = 0;
}

bool KeptPictures::draw(Canvas& ctx, const KeptKey& key) {
    // Pictures belong to one canvas size; a preview that changes size starts afresh.
    if (ctx.width() != width_ || ctx.height() != height_) {
        clear();
        width_ = ctx.width();
        height_ = ctx.height();
    }
    auto hit = pictures_.find(key);
    if (hit == pictures_.end()) return false;
    ctx.drawPicture(*hit->second);
    return true;
}

void KeptPictures::keep(const Canvas& ctx, const KeptKey& key, std::shared_ptr<const LayerPicture> picture,
                        bool replacesKind) {
    // The size is adopted only in draw(), so a picture is dropped unless draw() last saw a canvas
    // of this size; a new store (0 × 0) keeps nothing before that.
    if (!picture || ctx.width() != width_ || ctx.height() != height_) return;
    // The old entry must go first: emplace() leaves an existing key untouched, and its bytes would
    // be counted twice.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->first == key || (replacesKind && it->first.group.group == key.group.group)) {
            bytes_ -= it->second->byteCount();
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
    // With 100 MiB held, a 30 MiB picture passes 128 MiB, so the store empties and holds 30. A
    // single picture above the limit is still kept.
    if (bytes_ + picture->byteCount() > (std::size_t(128) << 20)) clear();
    bytes_ += picture->byteCount();
    pictures_.emplace(key, std::move(picture));
}

} // namespace kelvaron
