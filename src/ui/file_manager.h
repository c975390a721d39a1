// Showing a written file to the user in the desktop's file manager.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>

class QObject;

namespace kelvaron {

// Asks the file manager on `bus` to open a window with the file selected (the freedesktop
// FileManager1.ShowItems call). Where no file manager answers (no bus, no such service, an error, or
// no reply within a few seconds), the file's folder is opened with the desktop's default handler
// instead. Returns at once: the call is asynchronous, so a stuck or slow service never blocks the
// window. The pending call is parented to `context` and dropped with it. When the folder cannot be
// opened either (no handler for folders at all), `nothingFound` runs, so the caller can tell the user.
void revealInFileManager(const QString& filePath, QObject* context,
                         const QDBusConnection& bus = QDBusConnection::sessionBus(),
                         std::function<void()> nothingFound = {});

} // namespace kelvaron
