// Bitmap: 8-bit premultiplied ARGB pixels in 32-bit little-endian words (bytes B, G, R, A), which is
// Cairo's CAIRO_FORMAT_ARGB32 on this platform. It either owns its memory or wraps memory that the
// caller owns (the video writer's frame buffers), so renderers draw straight into the final buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvaron {

class Bitmap {
public:
    Bitmap() = default;
    // An owned, fully transparent bitmap.
    Bitmap(int width, int height);
    // Wraps `data` (not owned; must outlive the bitmap). `stride` is the byte distance between rows
    // and must be a multiple of 4 and at least width × 4.
    Bitmap(std::uint8_t* data, int width, int height, int stride);

    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }

    // The premultiplied pixel word 0xAARRGGBB at (x, y), y counted from the top row.
    std::uint32_t pixel(int x, int y) const;
    void clear();

private:
    std::vector<std::uint8_t> owned_;
    std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

} // namespace kelvaron
