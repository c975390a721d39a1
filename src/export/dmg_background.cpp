// Draws and writes the installer background picture.
#include "export/dmg_background.h"

#include "export/batch_files.h"
#include "model/rgb_color.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "render/png_writer.h"
#include "render/text_shaper.h"

#include <cmath>
#include <exception>

namespace kelvaron::DMGBackground {

namespace {

constexpr double kWidth = 640;
constexpr double kHeight = 400;
// Cairo's image surfaces stop at this edge length.
constexpr double kMaxPixels = 32767;

const char* const kProductName = "Kelvaron";
const char* const kHint = "Zum Installieren Kelvaron in den Ordner „Programme“ ziehen.";

// One line of text centred on the canvas's middle on its typographic width, baseline at `baseline`.
// A line wider than the canvas runs off both sides; only the glyphs that can reach the canvas are
// outlined, so a label of any length costs the time and memory of one picture's worth of glyphs.
void drawCentred(Canvas& ctx, const std::string& text, FontWeight weight, double size, double baseline,
                 Color color) {
    const TextLine line = TextShaper::line(text, Fonts::defaultFont(weight, size));
    const double left = kWidth / 2 - line.width / 2;
    // A glyph's outline may reach beyond its advance; a few em either side covers any font's.
    const double reach = 4 * size;
    TextShape shape = TextShaper::shape(line, -left - reach, kWidth - left + reach);
    Canvas::StateGuard state(ctx);
    ctx.translate(left, baseline);
    ctx.setFillColor(color);
    ctx.fillPath(shape.path);
}

} // namespace

std::optional<Bitmap> render(double scale, const std::string& versionLabel) {
    if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
    const double w = std::trunc(kWidth * scale), h = std::trunc(kHeight * scale);
    if (w < 1 || h < 1 || w > kMaxPixels || h > kMaxPixels) return std::nullopt;

    std::optional<Bitmap> picture;
    try {
        picture.emplace(static_cast<int>(w), static_cast<int>(h));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    {
        Canvas ctx(*picture);
        // Points of the 640 × 400 canvas, origin top left, y down.
        ctx.scale(scale, scale);

        ctx.setFillColor(RGBColor::fromHex("#F4F6F5").cgColor(1));
        ctx.fillRect({0, 0, kWidth, kHeight});

        const RGBColor ink = RGBColor::fromHex("#123F45");
        drawCentred(ctx, kProductName, FontWeight::semibold, 32, 64, ink.cgColor(1));
        drawCentred(ctx, versionLabel, FontWeight::regular, 15, 88, ink.cgColor(0.6));

        Path arrow;
        arrow.moveTo({254, 200});
        arrow.lineTo({386, 200});
        arrow.moveTo({372, 186});
        arrow.lineTo({386, 200});
        arrow.lineTo({372, 214});
        {
            Canvas::StateGuard state(ctx);
            ctx.setStrokeColor(RGBColor::fromHex("#EF8A6B").cgColor(1));
            ctx.setLineWidth(4);
            ctx.setLineCap(LineCap::round);
            ctx.setLineJoin(LineJoin::round);
            ctx.strokePath(arrow);
        }

        drawCentred(ctx, kHint, FontWeight::regular, 15, 352, ink.cgColor(0.7));
    }
    return picture;
}

MissingFiles write(const std::filesystem::path& folder, const std::string& versionLabel) {
    MissingFiles missing;
    const std::optional<std::string> folderProblem = makeFolder(folder);
    for (auto [scale, name] : {std::pair{1, "background.png"}, std::pair{2, "background@2x.png"}}) {
        const std::filesystem::path path = folder / name;
        if (folderProblem) {
            missing.push_back({path, *folderProblem});
            continue;
        }
        std::optional<Bitmap> picture = render(scale, versionLabel);
        if (!picture) {
            missing.push_back({path, "das Bild konnte nicht gezeichnet werden"});
            continue;
        }
        // The other file is still written when one fails.
        if (std::optional<MissingFile> failed = writePicture(*picture, path, 72.0 * scale))
            missing.push_back(std::move(*failed));
    }
    return missing;
}

} // namespace kelvaron::DMGBackground
