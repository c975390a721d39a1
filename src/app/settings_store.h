// The user's settings stores of the application model: opening them, and reading a value of the
// kind the model expects (data, text, text list) so that a value of any other kind reads as absent.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kelvaron::SettingsStore {

// The application's own store, QSettings("Kelvaron", "Kelvaron"). An empty lock file beside it that a
// writer killed in the middle of a save left behind is removed first, so the first save does not
// wait for the lock to grow stale.
std::unique_ptr<QSettings> openApplicationStore();
// The former product's store, QSettings("local.quirn.app"), for reading only.
std::unique_ptr<QSettings> openFormerStore();

// Data: a QByteArray value (a text value is taken as its UTF-8 bytes); none for any other kind.
std::optional<QByteArray> data(const QSettings& store, const QString& key);
// A text value; none for any other kind.
std::optional<QString> text(const QSettings& store, const QString& key);
// A list of texts; a single text counts as a list of one (the INI format writes a list of one
// element as a plain text). None for any other kind.
std::optional<QStringList> textList(const QSettings& store, const QString& key);

} // namespace kelvaron::SettingsStore
