// Snapshot: captures the program's windows as PNG files.
#include "ui/snapshot.h"

#include "ui/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace kelvaron::Snapshot {

namespace {

// Every visible window, the open font list (a popup) included; a tooltip is no window of its own.
bool capturable(const QWidget* w) {
    return w != nullptr && w->isWindow() && w->isVisible() && w->windowType() != Qt::ToolTip;
}

// The visible top-level widgets in the order their windows were made (QApplication's own list of
// top-level widgets has no defined order).
std::vector<QWidget*> candidates() {
    std::vector<QWidget*> list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // A widget without a native window has a null windowHandle() and matches nothing; a widget
        // has one handle, so it is listed at most once.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == window && capturable(w)) list.push_back(w);
        }
    }
    return list;
}

} // namespace

std::optional<QString> requestedPath(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--snapshot"));
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return QDir::current().absoluteFilePath(arguments[at + 1]);
}

QString fileFor(const QString& path, int n) {
    if (n == 0) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // Only the last extension goes, together with its dot: "out.png" with n = 2 gives
    // "out.sheet2.png", "a.tar.gz" gives "a.tar.sheet2.png".
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return stem + QStringLiteral(".sheet") + QString::number(n) + QStringLiteral(".png");
}

QStringList write(const QString& path) {
    const std::vector<QWidget*> windows = candidates();
    if (windows.empty()) return {};
    // The main window is the one titled with the program's name; the others follow it.
    QWidget* main = windows.front();
    for (QWidget* w : windows) {
        if (qobject_cast<MainWindow*>(w) || w->windowTitle() == MainWindow::appName()) {
            main = w;
            break;
        }
    }
    std::vector<QWidget*> order{main};
    for (QWidget* w : windows)
        if (w != main && w->parentWidget() && w->parentWidget()->window() == main &&
            w->windowModality() == Qt::WindowModal)
            order.push_back(w);
    for (QWidget* w : windows)
        if (std::find(order.begin(), order.end(), w) == order.end()) order.push_back(w);

    QStringList written;
    int n = 0;
    for (QWidget* w : order) {
        const QPixmap pixmap = w->grab();
        if (pixmap.isNull()) continue;
        // n grows only after a usable grab, so an empty one leaves no gap in the numbers, while a
        // failed save still uses up its number.
        const QString file = fileFor(path, n++);
        if (pixmap.save(file, "PNG")) written << file;
    }
    return written;
}

void scheduleIfRequested(const QStringList& arguments) {
    const auto path = requestedPath(arguments);
    if (!path) return;
    // The lambda holds its own copy of the path, since the local optional is gone when the timer
    // fires.
    QTimer::singleShot(3000, qApp, [file = *path] {
        write(file);
        QCoreApplication::exit(0);
    });
}

} // namespace kelvaron::Snapshot
