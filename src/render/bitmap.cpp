// Bitmap memory: owned or wrapped ARGB32 pixels.
#include "render/bitmap.h"

#include <cstring>
#include <utility>

namespace kelvaron {

// Negative sizes count as 0, and `stride_` uses the already clamped `width_`, declared before it.
// A 3 × 2 bitmap gets 24 zeroed bytes and stride 12.
Bitmap::Bitmap(int width, int height)
    : owned_(static_cast<size_t>(width > 0 ? width : 0) * 4 * static_cast<size_t>(height > 0 ? height : 0)),
      width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), stride_(width_ * 4) {
    data_ = owned_.empty() ? nullptr : owned_.data();
}

Bitmap::Bitmap(std::uint8_t* data, int width, int height, int stride)
    : data_(data), width_(width), height_(height), stride_(stride) {}

// A copy always owns its pixels, also when the original wraps foreign memory.
Bitmap::Bitmap(const Bitmap& o) : width_(o.width_), height_(o.height_), stride_(o.width_ * 4) {
    owned_.resize(static_cast<size_t>(stride_) * height_);
    // Goes row by row because the source may have padding that the copy drops: at width 3 and
    // source stride 16, row 1 moves from byte 16 to byte 12.
    for (int y = 0; y < height_; ++y)
        std::memcpy(owned_.data() + static_cast<size_t>(y) * stride_,
                    o.data_ + static_cast<size_t>(y) * o.stride_, static_cast<size_t>(stride_));
    data_ = owned_.empty() ? nullptr : owned_.data();
}

Bitmap& Bitmap::operator=(const Bitmap& o) {
    // The copy is complete before the move assignment, so a failed allocation leaves this bitmap
    // unchanged.
    if (this != &o) *this = Bitmap(o);
    return *this;
}

// Moving the vector hands over its heap block, so `data_` stays valid for owned pixels too.
Bitmap::Bitmap(Bitmap&& o) noexcept
    : owned_(std::move(o.owned_)), data_(o.data_), width_(o.width_), height_(o.height_), stride_(o.stride_) {
    o.data_ = nullptr;
    o.width_ = o.height_ = o.stride_ = 0;
}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    if (this != &o) {
        owned_ = std::move(o.owned_);
        data_ = o.data_;
        width_ = o.width_, height_ = o.height_, stride_ = o.stride_;
        o.data_ = nullptr;
        o.width_ = o.height_ = o.stride_ = 0;
    }
    return *this;
}

std::uint32_t Bitmap::pixel(int x, int y) const {
    std::uint32_t v;
    // `x` and `y` must lie inside the bitmap; memcpy avoids alignment and aliasing trouble.
    std::memcpy(&v, data_ + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 4, 4);
    return v;
}

void Bitmap::clear() {
    // Clears only `width_` × 4 bytes per row, leaving a wrapped buffer's row padding untouched.
    for (int y = 0; y < height_; ++y)
        std::memset(data_ + static_cast<size_t>(y) * stride_, 0, static_cast<size_t>(width_) * 4);
}

} // namespace kelvaron
