// The program icon: a dark rounded square carrying a three-coloured ring chart, written as the ten
// PNG images of an icon set.
#include "export/batch_files.h"
#include "export/self_test.h"
#include "model/german_reason.h"
#include "model/rgb_color.h"
#include "render/canvas.h"
#include "render/pie_layout.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvaron::SelfTest {

namespace {

struct IconFile {
    const char* name;
    int edge;
};

constexpr IconFile kIconFiles[] = {
    {"icon_16x16", 16},    {"icon_16x16@2x", 32},     {"icon_32x32", 32},    {"icon_32x32@2x", 64},
    {"icon_128x128", 128}, {"icon_128x128@2x", 256},  {"icon_256x256", 256}, {"icon_256x256@2x", 512},
    {"icon_512x512", 512}, {"icon_512x512@2x", 1024},
};

// Wedges in degrees clockwise from 12 o'clock.
struct Wedge {
    double from;
    double to;
    const char* color;
};
constexpr Wedge kWedges[] = {{0, 216, "#FFFFFF"}, {216, 324, "#EF8A6B"}, {324, 360, "#3BA99C"}};

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// The point at `degrees` clockwise from 12 o'clock, `radius` from `c`, on the y-down canvas.
Point onCircle(Point c, double radius, double degrees) {
    return {c.x + radius * std::sin(radians(degrees)), c.y - radius * std::cos(radians(degrees))};
}

void drawIcon(Canvas& ctx, int edge) {
    const double d = edge;

    const double inset = d * 100 / 1024;
    const double side = d - 2 * inset;
    Path square;
    square.addRoundedRect({inset, inset, side, side}, 0.225 * side);
    ctx.setFillColor(RGBColor::fromHex("#0F2E33").cgColor(1));
    ctx.fillPath(square);

    const Point c{d * 0.5, d * 0.5};
    const double r = d * 0.3;
    {
        // The ring is one layer, so the cuts below erase the ring alone and the square shows
        // through them.
        Canvas::LayerGuard layer(ctx);
        for (const Wedge& wedge : kWedges) {
            Path slice;
            slice.moveTo(c);
            // Cairo's angles run clockwise from the +x axis: 12 o'clock is −90°.
            slice.addArc(c, r, radians(wedge.from - 90), radians(wedge.to - 90));
            slice.close();
            ctx.setFillColor(RGBColor::fromHex(wedge.color).cgColor(1));
            ctx.fillPath(slice);
        }

        ctx.setBlendMode(BlendMode::destinationOut);
        const double w = std::max(d * 0.018, 1.0);
        Path cuts;
        for (const Wedge& wedge : kWedges) {
            if (wedge.from >= 360) continue;
            cuts.moveTo(c);
            cuts.lineTo(onCircle(c, r + 4, wedge.from));
        }
        ctx.setStrokeColor({0, 0, 0, 1});
        ctx.setLineWidth(w);
        ctx.setLineCap(LineCap::butt);
        ctx.strokePath(cuts);

        std::vector<double> spans;
        for (const Wedge& wedge : kWedges) spans.push_back(wedge.to - wedge.from);
        const double h = LayoutEngine::hubRadius(spans, w);
        if (h > 0) {
            ctx.setFillColor({0, 0, 0, 1});
            ctx.fillEllipse({c.x - h, c.y - h, 2 * h, 2 * h});
        }
        ctx.setBlendMode(BlendMode::normal);
    }
}

} // namespace

namespace {

std::optional<MissingFile> writeIcon(const IconFile& file, const std::filesystem::path& path) {
    try {
        Bitmap bitmap(file.edge, file.edge);
        {
            Canvas ctx(bitmap);
            drawIcon(ctx, file.edge);
        }
        return writePicture(bitmap, path);
    } catch (const std::bad_alloc&) {
        return MissingFile{path, "nicht genug Arbeitsspeicher"};
    } catch (const std::exception& error) {
        return MissingFile{path, germanReason(error)};
    }
}

} // namespace

MissingFiles writeIconSet(const std::filesystem::path& folder) {
    const std::optional<std::string> folderProblem = makeFolder(folder);
    constexpr std::size_t count = std::size(kIconFiles);
    std::optional<MissingFile> results[count];
    auto path = [&](std::size_t i) { return folder / (std::string(kIconFiles[i].name) + ".png"); };
    // Each picture is drawn and written on a thread of its own: encoding the large ones is most of
    // the work, and the pictures share nothing. Without a thread to be had, the caller makes it.
    std::vector<std::thread> threads;
    if (!folderProblem) {
        for (std::size_t i = 0; i < count; ++i) {
            auto make = [&, i] { results[i] = writeIcon(kIconFiles[i], path(i)); };
            try {
                threads.emplace_back(make);
            } catch (const std::system_error&) {
                make();
            }
        }
    }
    for (std::thread& t : threads) t.join();
    MissingFiles missing;
    for (std::size_t i = 0; i < count; ++i) {
        if (folderProblem)
            missing.push_back({path(i), *folderProblem});
        else if (results[i])
            missing.push_back(std::move(*results[i]));
    }
    return missing;
}

} // namespace kelvaron::SelfTest
