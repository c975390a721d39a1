// Stores that are damaged, of the wrong kinds or cannot be written, and kills in the middle of a
// save: the model starts with every readable value, gives the default to every other one, keeps edits
// in memory when it cannot write, and a killed save never leaves a store that fails to load.
#include "app/app_model.h"
#include "app_test_support.h"
#include "model/chart_config_json.h"
#include "support/scratch_disk.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSettings>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// Gives the line that QSettings itself writes for this document, newline included, so the damaged
// files below carry real escaping around their readable values. A key without a slash goes to the
// [General] section, which is why the cases put that header in front. The document has to be
// encodable, as the result is dereferenced.
std::string documentLine(const std::string& key, const ChartConfig& c) {
    QSettings scratch(QString::fromStdString((configHome() / "scratch.conf").string()), QSettings::IniFormat);
    scratch.setValue(QString::fromStdString(key), QByteArray::fromStdString(*ChartConfigJSON::encode(c)));
    // Forces the file onto the disk while the object still exists, so the read below finds it. It
    // also leaves no pending change that the destructor would write after the file is removed.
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
        if (k.unchanged) {
            EXPECT_EQ(readText(storeFile()), k.file) << k.name;
        }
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
    // A real save after the start shows that the lock no longer stands in the way.
    model.saveNow();
    EXPECT_EQ(QSettings("Kelvaron", "Kelvaron").status(), QSettings::NoError);
}

TEST(StoreFaults, AKillDuringASaveNeverLosesTheStore) {
    // One set of stores serves all rounds, so each later child starts on what the kill before it
    // left behind.
    FreshStores stores;
    std::mt19937 random(4101);
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        // Runs this same program again; main sees the child variable and calls runTestChild with
        // the mode instead of running the tests.
        ChildProcess child(QCoreApplication::applicationFilePath().toStdString(), "save-loop");
        ASSERT_TRUE(child.started());
        // Wait for a few saves, then kill at a moment anywhere inside the following ones.
        const int saves = 1 + int(random() % 8);
        const std::string& early = child.readLines(saves, 20000);
        ASSERT_GE(std::count(early.begin(), early.end(), '\n'), saves) << "round " << round;
        // Up to 7999 microseconds, so the kills can fall on different stages of a save. The seed
        // repeats the delays, but not the exact instant of the kill.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
        child.kill();
        // The child has to be gone before the store is opened, or it could still be writing.
        child.wait();
        std::istringstream lines(child.readAll(1000));
        int last = 0;
        // The last non-empty line wins. If it says 7, the headline may be Stand 7 or Stand 8,
        // since the eighth save can be complete before its line is printed.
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

namespace {

const QString pieKey = QStringLiteral("kelvaron.config.v1");

} // namespace

// Every store the program cannot use as it should: the window's model is built, the edit stays in
// memory, the user is told in German what could not be done, and what lies at the store's names is
// left as it was. Once the fault is gone, the next save writes the edit and the message goes.
TEST(StoreFaults, StoresThatCannotBeUsedNeverStopTheModelAndLeaveTheFilesAlone) {
    const std::string existing =
        "[General]\n" + documentLine("kelvaron.config.v1", headlined(ChartKind::pie, "Gespeichert"));
    const std::string lock = storeFile().string() + ".lock";
    const auto former = configHome() / "local.quirn.app.conf";
    const auto target = configHome() / "dotfiles" / "kelvaron.conf";

    struct Case {
        const char* name;
        // Sets the fault up; what it returns lives until the fault is mended (null: not possible here).
        std::function<std::shared_ptr<void>()> plant;
        std::vector<std::filesystem::path> untouched; // left exactly as planted
        const char* message;                          // how storeMessage begins; null: no message
        std::filesystem::path named;                  // the path the message names
        std::function<void(std::shared_ptr<void>&)> mend;
    };
    auto keep = [] { return std::make_shared<int>(0); };
    const Case cases[] = {
        {"folder at the lock",
         [&] {
             writeFile(storeFile(), existing);
             std::filesystem::create_directory(lock);
             return keep();
         },
         {storeFile(), lock},
         "Einstellungen können nicht gespeichert werden: ",
         lock,
         [&](std::shared_ptr<void>&) { std::filesystem::remove(lock); }},
        {"pipe at the store",
         [&] {
             std::filesystem::create_directories(storeFile().parent_path());
             ::mkfifo(storeFile().c_str(), 0644);
             return keep();
         },
         {storeFile()},
         "Einstellungen können nicht gespeichert werden: ",
         storeFile(),
         [&](std::shared_ptr<void>&) { std::filesystem::remove(storeFile()); }},
        {"pipe at the former store",
         [&] {
             std::filesystem::create_directories(configHome());
             ::mkfifo(former.c_str(), 0644);
             return keep();
         },
         {former},
         "Frühere Einstellungen können nicht gelesen werden: ",
         former,
         {}},
        {"lock held by a live writer",
         [&]() -> std::shared_ptr<void> {
             std::filesystem::create_directories(storeFile().parent_path());
             auto held = std::make_shared<QLockFile>(QString::fromStdString(lock));
             if (!held->lock()) return nullptr;
             return held;
         },
         {storeFile()},
         "Einstellungen können nicht gespeichert werden: ",
         storeFile(),
         [&](std::shared_ptr<void>& held) { held.reset(); }},
        {"store on a read-only folder",
         [&] { return readOnlyFolderWith(storeFile(), existing); },
         {storeFile()},
         "Einstellungen können nicht gespeichert werden: ",
         storeFile(),
         [&](std::shared_ptr<void>& folder) { folder.reset(); }},
        {"store linked into a dotfiles folder",
         [&] {
             writeFile(target, existing);
             std::filesystem::create_directories(storeFile().parent_path());
             std::filesystem::create_symlink(target, storeFile());
             return keep();
         },
         {},
         nullptr,
         {},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FreshStores stores;
        std::filesystem::remove_all(configHome());
        std::shared_ptr<void> fault = k.plant();
        if (!fault) {
            std::cout << "[ SKIPPED  ] " << k.name << ": cannot be set up here\n";
            continue;
        }
        std::map<std::filesystem::path, std::string> planted;
        for (const auto& path : k.untouched) planted[path] = describePath(path);
        {
            AppModel model({"kelvaron", "--open", "pie"});
            ChartConfig c = model.config();
            c.headline = "Nach der Störung";
            model.setConfig(c);
            model.saveNow();
            EXPECT_EQ(model.config().headline, "Nach der Störung");
            if (k.message) {
                ASSERT_TRUE(model.storeMessage().has_value());
                EXPECT_TRUE(model.storeMessage()->starts_with(k.message)) << *model.storeMessage();
                EXPECT_NE(model.storeMessage()->find(k.named.string() + " ("), std::string::npos)
                    << *model.storeMessage();
            } else {
                EXPECT_EQ(model.storeMessage(), std::nullopt) << *model.storeMessage();
            }
            for (const auto& path : k.untouched) EXPECT_EQ(describePath(path), planted[path]) << path;

            if (k.mend) {
                k.mend(fault);
                // While writes fail, a save does not wait for its outcome: it comes through the
                // event loop.
                model.saveNow();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !model.storeMessage(); }, 10000))
                    << *model.storeMessage();
            }
        }
        if (k.mend || !k.message) {
            const auto pie = storedData(pieKey);
            ASSERT_TRUE(pie.has_value());
            EXPECT_EQ(ChartConfigJSON::decode(*pie)->headline, "Nach der Störung");
        }
        if (std::string(k.name).starts_with("store linked")) {
            EXPECT_TRUE(std::filesystem::is_symlink(storeFile()));
            EXPECT_NE(readText(target).find("Nach der St"), std::string::npos);
        }
        fault.reset();
        std::filesystem::remove_all(configHome());
    }
}
