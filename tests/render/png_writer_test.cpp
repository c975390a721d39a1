// PngWriter: round trip through libpng's reader (straight alpha, sRGB, resolution) and failures.
#include "render/png_writer.h"

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <png.h>

using namespace kelvaron;

namespace {

// Bitmaps are encoded by PngWriter, decoded again with libpng and compared with the pixels and
// settings that went in. The decoder pulls the bytes from memory through a read callback and
// collects what it finds in one plain record, while setPixel prepares the premultiplied input. A
// second test covers writing to disk, the error message and the inputs that are refused.
struct Decoded {
    int width = 0, height = 0, colorType = -1, bitDepth = 0;
    std::vector<std::uint8_t> rgba;
    // Pixels per metre. Both stay empty if the image has no resolution or gives one without a
    // unit.
    std::optional<png_uint_32> ppmX, ppmY;
    bool srgb = false;
};

// The read position in a byte vector it does not own; the vector must outlive the decoding.
struct Reader {
    const std::vector<std::uint8_t>* bytes;
    size_t pos = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // libpng expects exactly n bytes or an error. png_error does not return: it jumps back to the
    // setjmp in decode().
    if (r->pos + n > r->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, r->bytes->data() + r->pos, n);
    r->pos += n;
}

// Decodes with libpng's own reader, as any viewer would.
bool decode(const std::vector<std::uint8_t>& bytes, Decoded& d) {
    Reader reader{&bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error in the calls below lands here a second time, now with a non-zero result.
    // The structs are released and d may be only partly filled, so callers must check the result
    // first.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    png_read_info(png, info);
    d.width = static_cast<int>(png_get_image_width(png, info));
    d.height = static_cast<int>(png_get_image_height(png, info));
    d.colorType = png_get_color_type(png, info);
    d.bitDepth = png_get_bit_depth(png, info);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // The getter returns 0 if the image has no pHYs chunk.
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) d.ppmX = x, d.ppmY = y;
    int intent = 0;
    d.srgb = png_get_sRGB(png, info, &intent) != 0;
    // Four bytes per pixel, as the writer's 8-bit RGBA needs. No conversions are requested, so the
    // rows arrive as stored.
    d.rgba.resize(static_cast<size_t>(d.width) * d.height * 4);
    for (int row = 0; row < d.height; ++row)
        png_read_row(png, d.rgba.data() + static_cast<size_t>(row) * d.width * 4, nullptr);
    // Reads on to the end of the stream, so a file cut off after its last row fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void setPixel(Bitmap& bmp, int x, int y, std::uint32_t argb) {
    // The stride counts bytes, not pixels. Copying the 32-bit value keeps the machine's own byte
    // order.
    std::memcpy(bmp.data() + static_cast<size_t>(y) * bmp.stride() + x * 4, &argb, 4);
}

} // namespace

TEST(PngWriter, RoundTripsStraightAlphaAndResolution) {
    // Premultiplied pixels, and the straight RGBA a reader must see.
    struct Case {
        std::uint32_t premultiplied;
        std::uint8_t r, g, b, a;
    };
    // Straight colour is the premultiplied one × 255 / alpha. For 0x40102030 alpha is 64, so 16,
    // 32 and 48 become 63.75, 127.5 and 191.25, rounded to 64, 128 and 191.
    const Case cases[] = {
        {0xFFFF0000, 255, 0, 0, 255},     // opaque red
        {0x80400000, 128, 0, 0, 128},     // half-transparent, premultiplied half red
        {0x80808080, 255, 255, 255, 128}, // half-transparent white
        {0x00000000, 0, 0, 0, 0},         // fully transparent
        {0x01010000, 255, 0, 0, 1},       // the faintest alpha keeps its colour
        {0x40102030, 64, 128, 191, 64},
    };
    const int n = static_cast<int>(std::size(cases));
    // A wrapped bitmap with padding in its rows: only the pixels count.
    std::vector<std::uint8_t> memory(static_cast<size_t>(n + 2) * 4 * 2, 0x77);
    // Each row has 6 pixels in 24 bytes plus 8 bytes of 0x77.
    Bitmap bmp(memory.data(), n, 2, (n + 2) * 4);
    for (int i = 0; i < n; ++i)
        setPixel(bmp, i, 0, cases[i].premultiplied), setPixel(bmp, i, 1, cases[i].premultiplied);

    for (std::optional<double> dpi :
         {std::optional<double>{}, std::optional<double>{72}, std::optional<double>{144}}) {
        Decoded d;
        ASSERT_TRUE(decode(PngWriter::encode(bmp, dpi), d));
        EXPECT_EQ(d.width, n);
        EXPECT_EQ(d.height, 2);
        EXPECT_EQ(d.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(d.bitDepth, 8);
        EXPECT_TRUE(d.srgb);
        for (int i = 0; i < n; ++i) {
            // The second row is checked because it shows a wrong stride: read without the padding,
            // it would begin with 0x77 bytes.
            const std::uint8_t* p = d.rgba.data() + (static_cast<size_t>(d.width) + i) * 4; // row 1
            const Case& k = cases[i];
            // Dividing by alpha may round either way, so colours get a tolerance of 1; alpha is
            // copied and must match exactly.
            EXPECT_NEAR(p[0], k.r, 1) << i;
            EXPECT_NEAR(p[1], k.g, 1) << i;
            EXPECT_NEAR(p[2], k.b, 1) << i;
            EXPECT_EQ(p[3], k.a) << i;
        }
        if (dpi) {
            // 72 dpi = 2835 pixels per metre, 144 dpi = 5669 (rounded), in both directions.
            ASSERT_TRUE(d.ppmX.has_value());
            // 72 / 0.0254 = 2834.6 and 144 / 0.0254 = 5669.3.
            EXPECT_EQ(*d.ppmX, *dpi == 72 ? 2835u : 5669u);
            EXPECT_EQ(*d.ppmY, *d.ppmX);
        } else {
            EXPECT_FALSE(d.ppmX.has_value());
        }
    }
}

TEST(PngWriter, WritesAFileAndReportsFailuresInGerman) {
    Bitmap bmp(3, 2);
    setPixel(bmp, 1, 1, 0xFF00FF00);
    auto dir = std::filesystem::path(KELVARON_BINARY_DIR) / "png_writer_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "bild.png";
    // Removes the result of an earlier run, so the file read below must come from this one.
    std::filesystem::remove(file);
    PngWriter::write(bmp, file, 72);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, PngWriter::encode(bmp, 72));

    // A folder that does not exist: a German message naming the file, and nothing left behind.
    auto missing = dir / "fehlt" / "bild.png";
    try {
        PngWriter::write(bmp, missing);
        ADD_FAILURE() << "no error";
    } catch (const PngError& e) {
        EXPECT_EQ(std::string(e.what()), "Die PNG-Datei „" + missing.string() +
                                             "“ konnte nicht geschrieben werden (Datei oder Ordner nicht "
                                             "gefunden).");
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A device at the name is refused without being written to, and stays.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(PngWriter::write(bmp, "/dev/full"), PngError);
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }

    // An empty bitmap and a resolution that is zero or not a number are refused with the same
    // exception type.
    EXPECT_THROW(PngWriter::encode(Bitmap()), PngError);
    EXPECT_THROW(PngWriter::encode(bmp, 0.0), PngError);
    EXPECT_THROW(PngWriter::encode(bmp, NAN), PngError);
}
