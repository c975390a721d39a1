// PictureWriter: every picture handed over reaches its file, from several encoding threads, and a
// file that cannot be written is left out without stopping the rest.
#include "export/picture_writer.h"
#include "support/png_file.h"
#include "support/test_fonts.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// A picture whose every pixel carries its number, so a mix-up between files would show.
Bitmap numbered(int number) {
    Bitmap picture(37, 23);
    const std::uint32_t word = 0xFF000000u | static_cast<std::uint32_t>(number * 0x010203);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            std::memcpy(picture.data() + static_cast<size_t>(y) * picture.stride() + x * 4, &word, 4);
    return picture;
}

} // namespace

TEST(PictureWriterThreads, EveryPictureReachesItsOwnFile) {
    const auto folder = scratchDirectory() / "picture_writer";
    std::filesystem::create_directories(folder);
    const int count = 40;
    for (auto [threads, limit] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{4, 8}}) {
        {
            PictureWriter writer(threads, static_cast<size_t>(limit));
            for (int i = 0; i < count; ++i) {
                writer.write(numbered(i), folder / (std::to_string(i) + ".png"));
                // A folder that does not exist: the picture is left out, the others go on.
                if (i % 10 == 0) writer.write(numbered(i), folder / "missing" / "x.png");
            }
            writer.wait();
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(std::filesystem::exists(folder / (std::to_string(i) + ".png")));
            // Handed over after a wait, written by the destructor's drain.
            writer.write(numbered(count), folder / "last.png");
        }
        for (int i = 0; i < count; ++i) {
            auto image = readPng(folder / (std::to_string(i) + ".png"));
            ASSERT_TRUE(image) << i;
            ASSERT_EQ(image->width, 37);
            auto p = image->pixel(36, 22);
            EXPECT_EQ(p[0], (i * 1) & 0xFF) << i;
            EXPECT_EQ(p[1], (i * 2) & 0xFF) << i;
            EXPECT_EQ(p[2], (i * 3) & 0xFF) << i;
        }
        EXPECT_TRUE(readPng(folder / "last.png"));
        EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}
