// SettingsStore: one of the user's settings stores (a QSettings INI file) held in memory. It is read
// once when opened and written by a thread of its own, so that the main thread never waits on the
// file for longer than a moment: not for a lock another program holds, not for a pipe or folder
// where the file or its lock belongs. Values of the kind the model expects (data, text, text list)
// are read by kind, so that a value of any other kind reads as absent.
#pragma once

#include "app/store_checks.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kelvaron {

// Lives on the main thread; every member is called there. What cannot be read is treated as absent
// and never written over; what cannot be written stays in memory and is written by the next save
// that can. problem() says in German what the store could not do.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    // How long a save waits for its outcome on the calling thread; a write that takes longer goes on
    // in the background and reports when it is done.
    static constexpr std::chrono::milliseconds saveWait{300};
    // How long the last save when quitting waits.
    static constexpr std::chrono::milliseconds quitWait{2000};

    // The application's store, QSettings("Kelvaron", "Kelvaron"), read now, written on demand.
    static std::unique_ptr<SettingsStore> openApplicationStore();
    // The former product's store, QSettings("local.quirn.app"), read now and never written.
    static std::unique_ptr<SettingsStore> openFormerStore();
    // A store at `file` (INI format); `writable` false gives a store that only reads.
    SettingsStore(const QString& file, bool writable);
    // Ends the writing thread after its current write, waiting at most quitWait; changes not yet
    // written are lost then (save first).
    ~SettingsStore() override;

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const QString& fileName() const { return fileName_; }

    // Data: a QByteArray value (a text value is taken as its UTF-8 bytes); none for any other kind.
    std::optional<QByteArray> data(const QString& key) const;
    // A text value; none for any other kind.
    std::optional<QString> text(const QString& key) const;
    // A list of texts; a single text counts as a list of one (the INI format writes a list of one
    // element as a plain text). None for any other kind.
    std::optional<QStringList> textList(const QString& key) const;

    // Changes in memory, written by the next save.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Whether changes wait to be written (none made, or all written).
    bool hasUnsavedChanges() const;

    // Writes every change not yet in the file and waits at most `wait` for the outcome (not at all
    // while writes fail, unless `wait` is quitWait). A read-only store does nothing.
    void save(std::chrono::milliseconds wait = saveWait);

    // What the store could not do, for the user: "Einstellungen können nicht gelesen werden: …" or
    // "Einstellungen können nicht gespeichert werden: …"; none once a later save has succeeded.
    const std::optional<std::string>& problem() const { return problem_; }

signals:
    void problemChanged();

private:
    struct Shared;
    static void writeLoop(QString file, std::shared_ptr<Shared> shared);
    // Takes the outcome of the writes finished so far. Queued by name from the writing thread.
    Q_INVOKABLE void collectOutcome();
    void setProblem(std::optional<std::string> problem);

    QString fileName_;
    bool writable_;
    std::map<QString, QVariant> values_;
    std::optional<std::string> problem_;
    bool writeFailing_ = false; // the last write that finished failed
    std::shared_ptr<Shared> shared_;
    std::thread writer_;
};

} // namespace kelvaron
