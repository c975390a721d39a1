// Draws and writes the installer background picture.
#include "export/dmg_background.h"

#include "model/rgb_color.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "render/png_writer.h"
#include "render/text_shaper.h"

#include <cmath>
#include <exception>
#include <system_error>

namespace kelvaron::DMGBackground {

namespace {

constexpr double kWidth = 640;
constexpr double kHeight = 400;
// Cairo's image surfaces stop at this edge length.
constexpr double kMaxPixels = 32767;

const char* const kProductName = "Kelvaron";
const char* const kHint = "Zum Installieren Kelvaron in den Ordner „Programme“ ziehen.";

// One line of text centred on the canvas's middle on its typographic width, baseline at `baseline`.
void drawCentred(Canvas& ctx, const std::string& text, FontWeight weight, double size, double baseline,
                 Color color) {
    TextShape shape = TextShaper::shape(text, Fonts::defaultFont(weight, size));
    Canvas::StateGuard state(ctx);
    ctx.translate(kWidth / 2 - shape.width / 2, baseline);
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

void write(const std::filesystem::path& folder, const std::string& versionLabel) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (auto [scale, name] : {std::pair{1, "background.png"}, std::pair{2, "background@2x.png"}}) {
        std::optional<Bitmap> picture = render(scale, versionLabel);
        if (!picture) continue;
        try {
            PngWriter::write(*picture, folder / name, 72.0 * scale);
        } catch (const std::exception&) {
            // A file that cannot be written is left out; the other one may still succeed.
        }
    }
}

} // namespace kelvaron::DMGBackground
