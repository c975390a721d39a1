// Showing a written file in the desktop's file manager, with the folder as the fallback.
#include "ui/file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kelvaron {

namespace {

// Long enough for a file manager that D-Bus activation has to start first, short enough that the
// fallback still follows the click.
constexpr int showItemsTimeoutMs = 5000;

void openFolder(const QString& filePath, const std::function<void()>& nothingFound) {
    // False when no handler exists; there is nothing more to try then.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath())) && nothingFound)
        nothingFound();
}

} // namespace

void revealInFileManager(const QString& filePath, QObject* context, const QDBusConnection& bus,
                         std::function<void()> nothingFound) {
    if (!bus.isConnected()) {
        openFolder(filePath, nothingFound);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, filePath, nothingFound](QDBusPendingCallWatcher*) {
                         if (watcher->isError()) openFolder(filePath, nothingFound);
                         watcher->deleteLater();
                     });
}

} // namespace kelvaron
