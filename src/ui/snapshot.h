// Snapshot: the "--snapshot PATH" start option: shortly after launch the main window and then each of
// its sheets and every other visible window are written as PNG files, and the program ends.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvaron::Snapshot {

// The path after the first "--snapshot" of the command line (relative to the current folder), or
// none when the flag is missing or last.
std::optional<QString> requestedPath(const QStringList& arguments);

// The file of the n-th captured window: n = 0 is `path` itself, n ≥ 1 is `path` without its
// extension followed by ".sheet" + n + ".png".
QString fileFor(const QString& path, int n);

// Captures the windows now and writes them; returns the files written. Windows that cannot be
// captured or written are skipped without a word.
QStringList write(const QString& path);

// When the command line asks for a snapshot: 3 s after the event loop starts, write it and end the
// program with status 0 (the model's final save still runs).
void scheduleIfRequested(const QStringList& arguments);

} // namespace kelvaron::Snapshot
