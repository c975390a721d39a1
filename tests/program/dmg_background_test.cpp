// The installer background written by "--dmg-background": both files with their pixel sizes and
// resolutions, the same layout at both scales, and where the version label comes from.
#include "app/app_info.h"
#include "export/dmg_background.h"
#include "model/rgb_color.h"
#include "program_runner.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "render/text_shaper.h"
#include "support/png_file.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

using RGBA = std::array<int, 4>;

// Compares all four channels, alpha included. Each may differ by up to 2, so 0xF4 matches 0xF6 but
// not 0xF7.
bool near(const RGBA& a, const RGBA& b) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > 2) return false;
    return true;
}

constexpr RGBA kPaper{0xF4, 0xF6, 0xF5, 255};
constexpr RGBA kArrow{0xEF, 0x8A, 0x6B, 255};

// Whether every pixel of the rows from y0 to y1 (points, at the picture's scale) is paper.
bool blankRows(const PngImage& picture, int scale, int y0, int y1) {
    // Scans the full width, with y1 excluded: rows 95 to 180 at scale 2 are the pixel rows 190 to
    // 359.
    for (int y = y0 * scale; y < y1 * scale; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!near(picture.pixel(x, y), kPaper)) return false;
    return true;
}

// Joins the bytes of both files, so one comparison covers both scales. It relies on equal input
// giving byte-identical files.
std::string pictures(const std::filesystem::path& folder) {
    return readFile(folder / "background.png") + readFile(folder / "background@2x.png");
}

} // namespace

TEST(DMGBackground, BothScalesWithSizesResolutionsAndOneLayout) {
    auto folder = freshFolder("dmg");
    // Neither "out" nor "bg" exists yet, so the program has to create both levels.
    ProgramRun run = runProgram({"--dmg-background", "out/bg", "Version 9"}, folder);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(fileNames(folder / "out" / "bg"),
              (std::vector<std::string>{"background.png", "background@2x.png"}));

    for (int scale : {1, 2}) {
        auto picture = readPng(folder / "out" / "bg" / (scale == 1 ? "background.png" : "background@2x.png"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 640 * scale);
        EXPECT_EQ(picture->height, 400 * scale);
        // 72 and 144 dots per inch, kept as pixels per metre.
        ASSERT_TRUE(picture->pixelsPerMetre);
        // 72 / 0.0254 is 2834.6 and 144 / 0.0254 is 5669.3. Each is rounded on its own, which is
        // why the second is not twice the first.
        const png_uint_32 ppm = scale == 1 ? 2835 : 5669;
        EXPECT_EQ((*picture->pixelsPerMetre)[0], ppm);
        EXPECT_EQ((*picture->pixelsPerMetre)[1], ppm);

        // Takes a position in points, so the same checks serve both files: (320, 200) reads pixel
        // (640, 400) at scale 2.
        auto pt = [&](double x, double y) {
            return picture->pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        EXPECT_TRUE(near(pt(5, 5), kPaper));
        EXPECT_TRUE(near(pt(635, 395), kPaper));
        // The arrow's shaft along y 200 from 254 to 386, 4 points wide with round ends, and its head.
        EXPECT_TRUE(near(pt(320, 200), kArrow));
        EXPECT_TRUE(near(pt(256, 200), kArrow));
        // The shaft covers y 198 to 202, so 204 is already beside it.
        EXPECT_TRUE(near(pt(320, 204), kPaper));
        // The round end adds half the width, 2 points, and reaches x 252, just short of this
        // sample.
        EXPECT_TRUE(near(pt(251, 200), kPaper));
        // This sample and the next lie 7 points above and below the shaft's axis, where only the
        // head can be.
        EXPECT_TRUE(near(pt(379, 193), kArrow));
        EXPECT_TRUE(near(pt(379, 207), kArrow));
        EXPECT_TRUE(near(pt(391, 200), kPaper));
        // Title above baseline 64, label above 88, hint above 352; nothing else between them.
        EXPECT_FALSE(blankRows(*picture, scale, 40, 64));
        EXPECT_FALSE(blankRows(*picture, scale, 76, 92));
        EXPECT_TRUE(blankRows(*picture, scale, 95, 180));
        EXPECT_TRUE(blankRows(*picture, scale, 220, 336));
        EXPECT_FALSE(blankRows(*picture, scale, 338, 356));
        EXPECT_TRUE(blankRows(*picture, scale, 360, 400));
    }
}

TEST(DMGBackground, EmptyLabelDrawsNothingBetweenTitleAndArrow) {
    auto folder = freshFolder("dmg_empty");
    // The empty label still reaches the program as an argument of its own, because shellQuoted
    // turns it into a pair of quotes. It must not be replaced by the label from the information
    // file.
    ASSERT_EQ(runProgram({"--dmg-background", "bg", ""}, folder).exitStatus, 0);
    for (int scale : {1, 2}) {
        auto picture = readPng(folder / "bg" / (scale == 1 ? "background.png" : "background@2x.png"));
        ASSERT_TRUE(picture);
        // This band includes rows 76 to 92, where the previous test requires the ink of a label.
        EXPECT_TRUE(blankRows(*picture, scale, 70, 180));
    }
}

TEST(DMGBackground, LabelFromTheInformationFileElseTheDevelopmentLabel) {
    auto folder = freshFolder("dmg_label");
    // Reads the file beside the program, the one the run without a label is expected to use.
    const auto label =
        AppInfo::info("KVVersionLabel", programPath().parent_path() / "resources" / "Info.json");
    ASSERT_TRUE(label);
    EXPECT_EQ(*label, "Version " + AppInfo::info("CFBundleVersion",
                                                 programPath().parent_path() / "resources" / "Info.json")
                                       .value_or("?"));
    ASSERT_EQ(runProgram({"--dmg-background", "implicit"}, folder).exitStatus, 0);
    ASSERT_EQ(runProgram({"--dmg-background", "explicit", *label}, folder).exitStatus, 0);
    ASSERT_EQ(runProgram({"--dmg-background", "development", "Entwicklungsversion"}, folder).exitStatus, 0);
    EXPECT_EQ(pictures(folder / "implicit"), pictures(folder / "explicit"));
    // Guards the comparison above: if the label never reached the picture, all the folders would
    // hold equal files.
    EXPECT_NE(pictures(folder / "implicit"), pictures(folder / "development"));

    // A copy of the program without a resource folder beside it has no information file.
    auto bare = freshFolder("dmg_bare");
    // Only the executable is copied, so the run without a label has to fall back to
    // "Entwicklungsversion".
    std::filesystem::copy_file(programPath(), bare / "kelvaron");
    ASSERT_EQ(runProgram({"--dmg-background", "implicit"}, bare, bare / "kelvaron").exitStatus, 0);
    ASSERT_EQ(runProgram({"--dmg-background", "explicit", "Entwicklungsversion"}, bare, bare / "kelvaron")
                  .exitStatus,
              0);
    ASSERT_EQ(fileNames(bare / "implicit"),
              (std::vector<std::string>{"background.png", "background@2x.png"}));
    EXPECT_EQ(pictures(bare / "implicit"), pictures(bare / "explicit"));
}

TEST(DMGBackground, FolderThatCannotBeMadeNamesBothFilesAndFails) {
    auto folder = freshFolder("dmg_blocked");
    writeFile(folder / "taken", "a file where the folder should be");
    ProgramRun run = runProgram({"--dmg-background", "taken", "x"}, folder);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "„taken/background.png“ wurde nicht geschrieben: ein Teil des Pfads ist kein Ordner.\n"
                       "„taken/background@2x.png“ wurde nicht geschrieben: ein Teil des Pfads ist kein "
                       "Ordner.\n");
    // The file that blocks the folder must keep its content.
    EXPECT_EQ(readFile(folder / "taken"), "a file where the folder should be");
}

TEST(DMGBackground, ScalesOutsideTheDomainGiveNoPicture) {
    // Rendering happens inside the test process here, not in the child program, so the fonts are
    // set up first.
    useTestFonts();
    // Covers zero, negative, not a number, infinite and far too large; 1e6 alone would mean a
    // picture 640 million pixels wide.
    for (double scale : {0.0, -1.0, std::nan(""), HUGE_VAL, 1e6, 1e300})
        EXPECT_FALSE(DMGBackground::render(scale, "x")) << scale;
    auto half = DMGBackground::render(0.5, "x");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 320);
    EXPECT_EQ(half->height(), 200);
}

// A label far wider than the picture: only what can be seen is outlined, and what is seen is exactly
// what drawing every glyph of the label gives.
TEST(DMGBackground, ALabelWiderThanThePictureShowsItsMiddleAsDrawingItWholeWould) {
    useTestFonts();
    std::string label;
    for (int i = 0; i < 400; ++i) label += "Version " + std::to_string(i) + " ";
    // Scale 2 gives 1280 by 800 pixels, the size of the reference below.
    const std::optional<Bitmap> picture = DMGBackground::render(2, label);
    ASSERT_TRUE(picture);

    Bitmap reference(1280, 800);
    {
        Canvas ctx(reference);
        // From here on the reference is drawn in points, like the layout itself.
        ctx.scale(2, 2);
        ctx.setFillColor(RGBColor::fromHex("#F4F6F5").cgColor(1));
        ctx.fillRect({0, 0, 640, 400});
        const TextShape whole = TextShaper::shape(label, Fonts::defaultFont(FontWeight::regular, 15));
        // Centres the label on x 320 with its baseline at 88. Since it is far wider than 640
        // points, it starts left of the picture and ends right of it.
        ctx.translate(320 - whole.width / 2, 88);
        ctx.setFillColor(RGBColor::fromHex("#123F45").cgColor(0.6));
        ctx.fillPath(whole.path);
    }
    // The label's rows, from above its tallest glyph to below its deepest one.
    bool inked = false;
    // Only these rows are compared, because the reference holds the paper and the label but no
    // title, arrow or hint.
    for (int y = 2 * 70; y < 2 * 95; ++y) {
        const std::uint8_t* row = picture->data() + static_cast<size_t>(y) * picture->stride();
        const std::uint8_t* expected = reference.data() + static_cast<size_t>(y) * reference.stride();
        // Compares the 1280 visible pixels of 4 bytes each and leaves out whatever the stride
        // adds. Equality is exact, without the tolerance of near().
        ASSERT_EQ(std::memcmp(row, expected, 1280 * 4), 0) << "row " << y;
        // The picture's top row is plain paper, so a row that differs from it carries ink. Without
        // this, two empty bands would pass as equal.
        inked = inked || std::memcmp(row, picture->data(), 1280 * 4) != 0;
    }
    EXPECT_TRUE(inked);
}
