// Reads a PNG file back with libpng's own reader, as any viewer would: size, straight RGBA pixels
// and the pHYs resolution.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <png.h>
#include <vector>

namespace kelvaron::testing {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // straight, row after row
    // Pixels per metre in both directions, when the file has a pHYs chunk in metres.
    std::optional<std::array<png_uint_32, 2>> pixelsPerMetre;

    // {r, g, b, a} at (x, y), y from the top row.
    std::array<int, 4> pixel(int x, int y) const {
        const std::uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

namespace detail {
// libpng leaves by longjmp; this frame keeps only plain values alive across setjmp.
inline bool readPngInto(std::FILE* file, PngImage* image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER)
        image->pixelsPerMetre = std::array<png_uint_32, 2>{x, y};
    image->rgba.resize(static_cast<size_t>(image->width) * image->height * 4);
    for (int row = 0; row < image->height; ++row)
        png_read_row(png, image->rgba.data() + static_cast<size_t>(row) * image->width * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
} // namespace detail

inline std::optional<PngImage> readPng(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    PngImage image;
    const bool ok = detail::readPngInto(file, &image);
    std::fclose(file);
    if (!ok) return std::nullopt;
    return image;
}

} // namespace kelvaron::testing
