// Stores that are damaged, of the wrong kinds or cannot be written, and kills in the middle of a
// save: the model starts with every readable value, gives the default to every other one, keeps edits
// in memory when it cannot write, and a killed save never leaves a store that fails to load.
#include "app/app_model.h"
#include "app_test_support.h"
#include "model/chart_config_json.h"

#include <QCoreApplication>
#include <QSettings>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <thread>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

std::string documentLine(const std::string& key, const ChartConfig& c) {
    QSettings scratch(QString::fromStdString((configHome() / "scratch.conf").string()), QSettings::IniFormat);
    scratch.setValue(QString::fromStdString(key), QByteArray::fromStdString(*ChartConfigJSON::encode(c)));
    scratch.sync();
    std::string text = readText(configHome() / "scratch.conf");
    std::filesystem::remove(configHome() / "scratch.conf");
    const size_t at = text.find(key + "=");
    return text.substr(at, text.find('\n', at) - at + 1);
}

ChartConfig headlined(ChartKind kind, const std::string& headline) {
    ChartConfig c = ChartConfig::defaults(kind);
    c.headline = headline;
    return c;
}

} // namespace

TEST(StoreFaults, UnreadableValuesGiveTheirDefaultsAndReadableOnesAreKept) {
    std::mt19937 random(13);
    std::string garbage(4000, '\0');
    for (char& ch : garbage) ch = char(random());

    const std::string seeded = "kelvaron.styles.builtin.v1=valmo\n";
    const std::string donut =
        documentLine("kelvaron.config.donut.v1", headlined(ChartKind::donut, "Behalten"));
    const std::string pie = documentLine("kelvaron.config.v1", headlined(ChartKind::pie, "Torte"));
    const std::string cutExport = "kelvaron.export.v1=@ByteArray({\\\"alphaMode\\\":\\\"straight\\\",\\\"cod";

    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> pieHeadline;   // none: the default document
        std::optional<std::string> donutHeadline; // none: the default document
        CanvasFormat format;
        bool unchanged; // the start writes nothing
    };
    const Case cases[] = {
        {"garbage", garbage, {}, {}, CanvasFormat::landscape, false},
        {"truncated",
         "[General]\n" + seeded + "kelvaron.format.v1=portrait\n" + donut + cutExport,
         {},
         "Behalten",
         CanvasFormat::portrait,
         true},
        {"wrong kinds",
         "[General]\n" + seeded + donut +
             "kelvaron.format.v1=@ByteArray(portrait)\nkelvaron.config.v1=a, b\nkelvaron.export.v1=42\n"
             "kelvaron.styles.v1=true\nkelvaron.styles.default.v1=@Invalid()\nkelvaron.config.bar.v1=@"
             "Variant(\\0\\0\\0\\x7f)\n",
         {},
         "Behalten",
         CanvasFormat::landscape,
         true},
        {"broken section",
         "[General]\n" + seeded + pie + "[Gen\x01\0ral\n" + donut,
         "Torte",
         {},
         CanvasFormat::landscape,
         true},
        {"document of another kind",
         "[General]\n" + seeded + documentLine("kelvaron.config.v1", headlined(ChartKind::bar, "Balken")),
         "Balken",
         {},
         CanvasFormat::landscape,
         true},
    };
    for (const Case& k : cases) {
        FreshStores stores;
        writeFile(storeFile(), k.file);
        {
            AppModel model({"kelvaron"});
            EXPECT_EQ(model.config().kind, ChartKind::pie) << k.name;
            EXPECT_EQ(model.stored().at(ChartKind::pie).kind, ChartKind::pie) << k.name;
            EXPECT_EQ(model.config().headline,
                      k.pieHeadline.value_or(ChartConfig::defaults(ChartKind::pie).headline))
                << k.name;
            EXPECT_EQ(model.stored().at(ChartKind::donut).headline,
                      k.donutHeadline.value_or(ChartConfig::defaults(ChartKind::donut).headline))
                << k.name;
            EXPECT_EQ(model.format(), k.format) << k.name;
            EXPECT_EQ(model.exportSettings(), ExportSettings{}) << k.name;
            EXPECT_NE(model.renderer(), nullptr) << k.name;
        }
        if (k.unchanged) EXPECT_EQ(readText(storeFile()), k.file) << k.name;
        // The next start reads the same.
        AppModel again({"kelvaron"});
        EXPECT_EQ(again.stored().at(ChartKind::donut).headline,
                  k.donutHeadline.value_or(ChartConfig::defaults(ChartKind::donut).headline))
            << k.name;
    }
}

TEST(StoreFaults, AConfigFolderThatCannotBeWrittenKeepsEditsInMemory) {
    FreshStores stores;
    const auto folder = configHome() / "Kelvaron";
    std::filesystem::remove_all(folder);
    writeFile(folder, "a file where the folder belongs");
    {
        AppModel model({"kelvaron"});
        ChartConfig c = model.config();
        c.headline = "Nur im Speicher";
        model.setConfig(c);
        model.saveNow();
        model.setFormat(CanvasFormat::portrait);
        model.saveCurrentStyle("Blau");
        EXPECT_EQ(model.config().headline, "Nur im Speicher");
        EXPECT_EQ(model.stored().at(ChartKind::pie).headline, "Nur im Speicher");
        EXPECT_EQ(model.format(), CanvasFormat::portrait);
        EXPECT_EQ(model.styleMessage(), "Vorlage „Blau“ gespeichert.");
        EXPECT_NE(model.previewImage(64, 36, 1.0), nullptr);
    }
    EXPECT_EQ(readText(folder), "a file where the folder belongs");
    std::filesystem::remove(folder);
}

TEST(StoreFaults, AnEmptyLockLeftByAKilledWriterIsClearedAtStart) {
    FreshStores stores;
    const auto lock = storeFile().string() + ".lock";
    writeFile(lock, ""); // what a writer killed between creating and filling its lock leaves
    AppModel model({"kelvaron"});
    // Left in place, QSettings would wait for its 30 s stale time at the first save.
    EXPECT_FALSE(std::filesystem::exists(lock));
    ChartConfig c = model.config();
    c.headline = "Gesichert";
    model.setConfig(c);
    model.saveNow();
    EXPECT_EQ(QSettings("Kelvaron", "Kelvaron").status(), QSettings::NoError);
}

TEST(StoreFaults, AKillDuringASaveNeverLosesTheStore) {
    FreshStores stores;
    std::mt19937 random(4101);
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        ChildProcess child(QCoreApplication::applicationFilePath().toStdString(), "save-loop");
        ASSERT_TRUE(child.started());
        // Wait for a few saves, then kill at a moment anywhere inside the following ones.
        const int saves = 1 + int(random() % 8);
        const std::string& early = child.readLines(saves, 20000);
        ASSERT_GE(std::count(early.begin(), early.end(), '\n'), saves) << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
        child.kill();
        child.wait();
        std::istringstream lines(child.readAll(1000));
        int last = 0;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) last = std::stoi(line);
        ASSERT_GE(last, 1);

        // The store loads, and holds the last reported save or the one after it (written, killed
        // before it was reported).
        QSettings check("Kelvaron", "Kelvaron");
        EXPECT_EQ(check.status(), QSettings::NoError) << "round " << round;
        AppModel model({"kelvaron"});
        const std::string headline = model.config().headline;
        EXPECT_TRUE(headline == "Stand " + std::to_string(last) ||
                    headline == "Stand " + std::to_string(last + 1))
            << "round " << round << ": " << headline << " after " << last;
        lastSeen = last;
    }
    EXPECT_GT(lastSeen, 0);
}
