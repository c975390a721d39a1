// The icon set written by "--icon": the ten files, their sizes, and the geometry of the ring on the
// dark rounded square sampled where it decides the colour.
#include "program_runner.h"
#include "support/png_file.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace kelvaron::testing;

namespace {

using RGBA = std::array<int, 4>;
constexpr RGBA kSquare{0x0F, 0x2E, 0x33, 255};
constexpr RGBA kWhite{255, 255, 255, 255};
constexpr RGBA kCoral{0xEF, 0x8A, 0x6B, 255};
constexpr RGBA kTeal{0x3B, 0xA9, 0x9C, 255};

::testing::AssertionResult near(const RGBA& actual, const RGBA& expected, const std::string& where) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > 2)
            return ::testing::AssertionFailure() << where << ": (" << actual[0] << ", " << actual[1] << ", "
                                                 << actual[2] << ", " << actual[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

// The pixel at `degrees` clockwise from 12 o'clock, `radius` pixels from the icon's centre.
RGBA at(const PngImage& icon, double degrees, double radius) {
    const double a = degrees * std::numbers::pi / 180, c = icon.width * 0.5;
    return icon.pixel(static_cast<int>(c + radius * std::sin(a)), static_cast<int>(c - radius * std::cos(a)));
}

class IconSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(freshFolder("icon_set"));
        // A relative folder that does not exist yet, with a folder above it that does not either.
        run_ = new ProgramRun(runProgram({"--icon", "set/icons"}, *folder_));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete run_;
    }
    static std::filesystem::path icons() { return *folder_ / "set" / "icons"; }

    static std::filesystem::path* folder_;
    static ProgramRun* run_;
};
std::filesystem::path* IconSet::folder_ = nullptr;
ProgramRun* IconSet::run_ = nullptr;

} // namespace

TEST_F(IconSet, TenFilesOfTheirSizesWithTransparentCorners) {
    EXPECT_EQ(run_->exitStatus, 0);
    EXPECT_EQ(run_->out, "");
    const std::vector<std::pair<std::string, int>> expected = {
        {"icon_128x128.png", 128},     {"icon_128x128@2x.png", 256}, {"icon_16x16.png", 16},
        {"icon_16x16@2x.png", 32},     {"icon_256x256.png", 256},    {"icon_256x256@2x.png", 512},
        {"icon_32x32.png", 32},        {"icon_32x32@2x.png", 64},    {"icon_512x512.png", 512},
        {"icon_512x512@2x.png", 1024},
    };
    std::vector<std::string> names;
    for (const auto& [name, edge] : expected) names.push_back(name);
    ASSERT_EQ(fileNames(icons()), names);
    for (const auto& [name, edge] : expected) {
        auto icon = readPng(icons() / name);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(icon->width, edge) << name;
        EXPECT_EQ(icon->height, edge) << name;
        EXPECT_FALSE(icon->pixelsPerMetre) << name;
        const int last = edge - 1;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}})
            EXPECT_EQ(icon->pixel(x, y)[3], 0) << name << " at " << x << ", " << y;
        // Inside the square, between its edge and the ring.
        EXPECT_TRUE(near(icon->pixel(edge / 2, edge * 15 / 100), kSquare, name));
    }
    EXPECT_EQ(readFile(icons() / "icon_16x16@2x.png"), readFile(icons() / "icon_32x32.png"));
    EXPECT_EQ(readFile(icons() / "icon_128x128@2x.png"), readFile(icons() / "icon_256x256.png"));
}

TEST_F(IconSet, RingWedgesCutsAndHubAtFullSize) {
    auto icon = readPng(icons() / "icon_512x512@2x.png");
    ASSERT_TRUE(icon);
    // Square from 100 to 924; ring radius 307.2 around (512, 512).
    EXPECT_EQ(icon->pixel(95, 512)[3], 0);
    EXPECT_TRUE(near(icon->pixel(105, 512), kSquare, "square's left edge"));
    EXPECT_TRUE(near(at(*icon, 108, 200), kWhite, "first wedge"));
    EXPECT_TRUE(near(at(*icon, 270, 200), kCoral, "second wedge"));
    EXPECT_TRUE(near(at(*icon, 342, 200), kTeal, "third wedge"));
    EXPECT_TRUE(near(at(*icon, 108, 300), kWhite, "inside the rim"));
    EXPECT_TRUE(near(at(*icon, 108, 315), kSquare, "outside the rim"));
    // The cuts erase the ring only: the square shows through them, 18.432 pixels wide.
    for (double a : {0.0, 216.0, 324.0}) {
        for (double radius : {60.0, 200.0, 300.0}) {
            EXPECT_TRUE(near(at(*icon, a, radius), kSquare, "cut at " + std::to_string(a)));
            // 7 pixels to the side is still inside the cut, 12 pixels is not.
            const double side = std::atan2(7, radius) * 180 / std::numbers::pi;
            EXPECT_TRUE(near(at(*icon, a + side, radius), kSquare, "cut's side at " + std::to_string(a)));
        }
    }
    EXPECT_TRUE(near(at(*icon, 12 * 180 / std::numbers::pi / 200, 200), kWhite, "beside the first cut"));
    // The hub hole's radius is about 29.8 = 1.618 × the cut width (the 36° wedge decides).
    for (double a : {108.0, 270.0, 342.0}) {
        EXPECT_TRUE(near(at(*icon, a, 27), kSquare, "hub at " + std::to_string(a)));
        EXPECT_FALSE(near(at(*icon, a, 33), kSquare, "just outside the hub at " + std::to_string(a)));
    }
}

TEST_F(IconSet, SmallestIconKeepsItsCutsAtOnePixel) {
    auto icon = readPng(icons() / "icon_16x16.png");
    ASSERT_TRUE(icon);
    // The cut straight up runs along x = 8 with width 1 (0.018 × 16 is below 1), so it darkens the
    // two pixel columns it straddles by half, while the white wedge just right of it stays white.
    const RGBA left = icon->pixel(7, 5), right = icon->pixel(8, 5), white = icon->pixel(10, 5);
    EXPECT_TRUE(near(white, kWhite, "white wedge"));
    EXPECT_LT(right[0], 200);
    EXPECT_GT(right[0], 60);
    EXPECT_LT(left[0], 200);
}
