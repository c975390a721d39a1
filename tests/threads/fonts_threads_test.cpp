// Fonts under concurrent use: renderer threads resolve fonts and shape texts while the main thread
// imports font files (replacing one, so registrations are rebuilt) and invalidates the catalogue.
#include "render/fonts.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvaron {
namespace {

TEST(FontsThreadsTest, ShapingAndResolvingWhileImporting) {
    testing::useTestFonts();
    const auto first = testing::scratchDirectory() / "eins" / "Wechsel.otf";
    const auto second = testing::scratchDirectory() / "zwei" / "Wechsel.otf";
    testing::writeRenamedFont("SourceSansPro-Regular.otf", first, "Kelvaron Test T", "KelvaronTestT");
    testing::writeRenamedFont("SourceSansPro-Bold.otf", second, "Kelvaron Test T", "KelvaronTestT");

    const std::string label = "Umsatz 2024 in Mio. \u20AC \u2603";
    const double expectedLabel = TextShaper::width(label, Fonts::defaultFont(FontWeight::bold, 40));
    const double expectedNumber =
        TextShaper::width("1234,56", Fonts::defaultFont(FontWeight::bold, 40).withTabularDigits());

    // The family exists from the start; every later import replaces its file.
    ASSERT_EQ(Fonts::importFont(second), std::vector<std::string>{"Kelvaron Test T"});

    std::atomic<bool> importing{true};
    std::atomic<int> wrong{0}, rounds{0}, testFamilySeen{0};
    auto renderer = [&] {
        // At least a few rounds each, however quickly the imports finish.
        for (int round = 0; importing.load() || round < 20; ++round) {
            auto bold = Fonts::resolvedFont(FontWeight::bold, 40, "Source Sans Pro");
            if (!bold || TextShaper::shape(label, *bold).width != expectedLabel) ++wrong;
            Font numbers = Fonts::defaultFont(FontWeight::bold, 40).withTabularDigits();
            if (TextShaper::width("1234,56", numbers) != expectedNumber) ++wrong;
            if (auto test = Fonts::resolvedFont(FontWeight::regular, 30, "Kelvaron Test T")) {
                ++testFamilySeen;
                if (!(TextShaper::shape("Probe", *test).width > 0)) ++wrong;
            }
            auto family = Fonts::family("Source Sans Pro");
            if (!family || Fonts::face(FontWeight::semibold, family->faces)->styleName != "Semibold") ++wrong;
            ++rounds;
        }
    };
    std::vector<std::thread> renderers;
    for (int i = 0; i < 4; ++i) renderers.emplace_back(renderer);

    int imports = 0;
    for (int i = 0; i < 12; ++i) {
        auto names = Fonts::importFont(i % 2 ? second : first);
        if (names == std::vector<std::string>{"Kelvaron Test T"}) ++imports;
        Fonts::invalidateCatalog();
        std::lock_guard guard(Fonts::lock());
        auto catalog = Fonts::loadCatalog();
        EXPECT_FALSE(catalog.empty());
    }
    importing = false;
    for (auto& t : renderers) t.join();

    EXPECT_EQ(imports, 12);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(rounds.load(), 80);
    EXPECT_GT(testFamilySeen.load(), 0);
    auto last = Fonts::resolvedFont(FontWeight::regular, 30, "Kelvaron Test T");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->postScriptName(), "KelvaronTestT-Bold"); // the second file came last
}

} // namespace
} // namespace kelvaron
