// The "--snapshot" start option: which path it takes and how the files of the windows are named.
#include "support/test_fonts.h"
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/font_picker.h"
#include "ui/settings/text_section.h"
#include "ui/settings_view.h"
#include "ui/snapshot.h"
#include "ui_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// A relative path is joined to the current folder and an absolute one stays as it is. With two
// flags the first wins. A flag without a path after it, or in other capitals, counts as no
// request.
TEST(Snapshot, TakesThePathAfterTheFirstFlagAgainstTheCurrentFolder) {
    const QString here = QDir::currentPath();
    EXPECT_EQ(Snapshot::requestedPath({"kelvaron", "--snapshot", "/tmp/a.png"}), QString("/tmp/a.png"));
    EXPECT_EQ(Snapshot::requestedPath({"kelvaron", "--snapshot", "out/a.png", "--snapshot", "b.png"}),
              here + "/out/a.png");
    EXPECT_EQ(Snapshot::requestedPath({"kelvaron", "--open", "pie", "--snapshot"}), std::nullopt);
    EXPECT_EQ(Snapshot::requestedPath({"kelvaron", "--Snapshot", "a.png"}), std::nullopt);
}

// Number 0 is the window itself and keeps the path unchanged. For the others only the last
// extension of the file name is replaced: shot.tar.png becomes shot.tar.sheet1.png, and the dot in
// the folder v1.2 is left alone. A name without an extension gets .png.
TEST(Snapshot, SheetFilesReplaceTheExtensionOfTheFileNameOnly) {
    struct Case {
        const char* path;
        int n;
        const char* file;
    };
    const Case cases[] = {
        {"/tmp/shot.png", 0, "/tmp/shot.png"},
        {"/tmp/shot.png", 1, "/tmp/shot.sheet1.png"},
        {"/tmp/shot.png", 12, "/tmp/shot.sheet12.png"},
        {"/tmp/shot", 2, "/tmp/shot.sheet2.png"},
        {"/tmp/v1.2/shot", 1, "/tmp/v1.2/shot.sheet1.png"},
        {"/tmp/shot.tar.png", 1, "/tmp/shot.tar.sheet1.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Snapshot::fileFor(c.path, c.n), QString(c.file)) << c.path << " " << c.n;
}

TEST(Snapshot, WritesTheOpenFontListAfterTheWindow) {
    testing::useTestFonts();
    testing::WindowFixture w;
    w.model->open(ChartKind::pie);
    testing::WindowFixture::settle();
    auto* row =
        qobject_cast<FontPickerRow*>(w.window->content()->editor()->settingsView()->textSection()->fontRow());
    ASSERT_TRUE(row);
    // The list must be open and laid out before the pictures are taken, hence the settle after the
    // click.
    row->fontButton()->click();
    testing::WindowFixture::settle();
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    const QStringList written = Snapshot::write(path);
    ASSERT_EQ(written, (QStringList{path, dir.filePath("shot.sheet1.png")}));
    const QImage list(written[1]);
    // The image is measured in device pixels, so the list's width of 340 is multiplied by the
    // ratio: 680 at a ratio of 2.
    EXPECT_EQ(list.width(), 340 * list.devicePixelRatio()) << "the font list is the second picture";
    row->fontButton()->click();
}

} // namespace
} // namespace kelvaron
