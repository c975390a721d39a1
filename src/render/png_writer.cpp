// PNG encoding on libpng: premultiplied BGRA rows become straight RGBA rows, with optional pHYs.
#include "render/png_writer.h"

#include "model/safe_file.h"
#include "model/visible_text.h"

#include <cmath>
#include <csetjmp>
#include <png.h>
#include <string>

namespace kelvaron {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory"); // leaves through libpng's own error path
    }
}

void flushNothing(png_structp) {}

// libpng reports failures by longjmp. This function keeps only plain values alive across setjmp,
// so leaving it that way skips no destructor; the caller owns every buffer.
bool encodeRows(const Bitmap& bitmap, std::uint32_t pixelsPerMetre, std::vector<std::uint8_t>* out,
                std::uint8_t* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    const int w = bitmap.width(), h = bitmap.height();
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Chart pictures are flat fields with smooth edges: unfiltered rows at zlib's level 6 make
    // smaller files than libpng's adaptive filter choice, in less time (figures in the README).
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (pixelsPerMetre > 0) png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.data() + static_cast<size_t>(y) * bitmap.stride();
        for (int x = 0; x < w; ++x) {
            // Memory holds B, G, R, A with colour premultiplied by alpha.
            unsigned b = src[4 * x], g = src[4 * x + 1], r = src[4 * x + 2], a = src[4 * x + 3];
            std::uint8_t* dst = row + 4 * x;
            if (a == 0) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
            } else if (a == 255) {
                dst[0] = static_cast<std::uint8_t>(r), dst[1] = static_cast<std::uint8_t>(g);
                dst[2] = static_cast<std::uint8_t>(b), dst[3] = 255;
            } else {
                auto straight = [a](unsigned c) {
                    unsigned v = (c * 255 + a / 2) / a;
                    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
                };
                dst[0] = straight(r), dst[1] = straight(g), dst[2] = straight(b);
                dst[3] = static_cast<std::uint8_t>(a);
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<std::uint8_t> PngWriter::encode(const Bitmap& bitmap, std::optional<double> dotsPerInch) {
    if (bitmap.width() <= 0 || bitmap.height() <= 0 || !bitmap.data())
        throw PngError("Ein leeres Bild kann nicht als PNG gespeichert werden.");
    std::uint32_t ppm = 0;
    if (dotsPerInch) {
        double dpi = *dotsPerInch;
        if (!(dpi > 0) || !std::isfinite(dpi) || dpi > 1e6)
            throw PngError("Die Auflösung eines PNG-Bildes muss eine positive Zahl sein.");
        ppm = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
        if (ppm == 0) ppm = 1;
    }
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> row(static_cast<size_t>(bitmap.width()) * 4);
    if (!encodeRows(bitmap, ppm, &out, row.data()))
        throw PngError("Das Bild konnte nicht als PNG kodiert werden.");
    return out;
}

void PngWriter::write(const Bitmap& bitmap, const std::filesystem::path& path,
                      std::optional<double> dotsPerInch) {
    std::vector<std::uint8_t> bytes = encode(bitmap, dotsPerInch);
    try {
        writeFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const FileWriteError& error) {
        throw PngError("Die PNG-Datei „" + visiblePath(path) + "“ konnte nicht geschrieben werden (" +
                       error.what() + ").");
    }
}

} // namespace kelvaron
