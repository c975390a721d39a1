// A settings store read once into memory and written by a thread of its own, with bounded waits.
#include "app/settings_store.h"

#include "model/german_reason.h"

#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelvaron {

namespace {

// How long a write waits for a lock that another writer holds; a QSettings writer holds it for a few
// milliseconds.
constexpr int lockWaitMs = 200;

const std::string readFailure = "Einstellungen können nicht gelesen werden: ";
const std::string formerReadFailure = "Frühere Einstellungen können nicht gelesen werden: ";
const std::string writeFailure = "Einstellungen können nicht gespeichert werden: ";

std::filesystem::path localPath(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// Where QSettings keeps the user's stores: $XDG_CONFIG_HOME, else ~/.config.
QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// The reason a write of `store` failed when QSettings gives none of its own.
std::string writeReason(const std::filesystem::path& store) {
    const std::filesystem::path folder = store.parent_path();
    if (::access(folder.c_str(), W_OK) != 0) return germanReasonForErrno(errno);
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0) return germanReasonForErrno(ENOSPC);
    return germanReasonForErrno(EIO);
}

struct Change {
    std::optional<QVariant> value; // none: the key is removed
    std::uint64_t generation = 0;
};
using Changes = std::map<QString, Change>;

// One write on the writing thread: the checks that need no opening, the lock (only waited for a
// moment), then QSettings, which merges the changes into the file as it now is. The failure's text
// for the user, or none.
std::optional<std::string> writeChanges(const QString& file, const Changes& changes) {
    const std::filesystem::path store = localPath(file);
    if (auto refusal = StoreChecks::unwritable(store)) return refusal->text();
    std::error_code ec;
    std::filesystem::create_directories(store.parent_path(), ec);
    if (ec) return StoreChecks::Refusal{store.parent_path(), germanReason(ec)}.text();
    StoreChecks::removeDeadEmptyLock(store);
    {
        // QSettings itself waits for a held lock until it is 30 s old: it is only asked once the lock
        // was free a moment ago.
        QLockFile probe(QFile::decodeName(StoreChecks::lockPath(store).c_str()));
        if (!probe.tryLock(lockWaitMs)) {
            const std::string reason = probe.error() == QLockFile::LockFailedError
                                           ? std::string("von einem anderen Programm gesperrt")
                                           : writeReason(store);
            return StoreChecks::Refusal{store, reason}.text();
        }
        probe.unlock();
    }
    QSettings settings(file, QSettings::IniFormat);
    for (const auto& [key, change] : changes) {
        if (change.value)
            settings.setValue(key, *change.value);
        else
            settings.remove(key);
    }
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return StoreChecks::Refusal{store, writeReason(store)}.text();
    return std::nullopt;
}

} // namespace

struct SettingsStore::Shared {
    std::mutex lock;
    std::condition_variable wake; // to the writing thread: a save was asked for, or the end
    std::condition_variable done; // to a waiting save: a write has finished
    Changes pending;
    std::uint64_t generation = 0;
    std::uint64_t requested = 0; // saves asked for
    std::uint64_t finished = 0;  // the last save whose write has finished
    std::optional<std::string> failure;
    bool outcomeTaken = true;
    bool stop = false;
    QObject* store = nullptr; // told of every finished write while it lives
};

std::unique_ptr<SettingsStore> SettingsStore::openApplicationStore() {
    return std::make_unique<SettingsStore>(configFolder() + QStringLiteral("/Kelvaron/Kelvaron.conf"), true);
}

std::unique_ptr<SettingsStore> SettingsStore::openFormerStore() {
    return std::make_unique<SettingsStore>(configFolder() + QStringLiteral("/local.quirn.app.conf"), false);
}

SettingsStore::SettingsStore(const QString& file, bool writable)
    : fileName_(file), writable_(writable), shared_(std::make_shared<Shared>()) {
    // Only a regular file is given to QSettings, whose reading opens it and would wait for ever on a
    // pipe. What cannot be read counts as absent.
    if (auto refusal = StoreChecks::unreadable(localPath(file))) {
        problem_ = (writable ? readFailure : formerReadFailure) + refusal->text();
    } else {
        QSettings settings(file, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) values_[key] = settings.value(key);
    }
    if (writable_) {
        shared_->store = this;
        writer_ = std::thread(&SettingsStore::writeLoop, fileName_, shared_);
    }
}

SettingsStore::~SettingsStore() {
    if (!writer_.joinable()) return;
    std::unique_lock guard(shared_->lock);
    const bool idle =
        shared_->done.wait_for(guard, quitWait, [&] { return shared_->finished == shared_->requested; });
    shared_->stop = true;
    shared_->store = nullptr;
    shared_->wake.notify_one();
    guard.unlock();
    // A write still stuck (a lock taken by another program just after it was seen free) is left to
    // end with the process; the thread touches only the shared state it holds.
    if (idle)
        writer_.join();
    else
        writer_.detach();
}

void SettingsStore::writeLoop(QString file, std::shared_ptr<Shared> shared) {
    std::unique_lock guard(shared->lock);
    for (;;) {
        shared->wake.wait(guard, [&] { return shared->stop || shared->requested > shared->finished; });
        if (shared->requested == shared->finished) return;
        const std::uint64_t ticket = shared->requested;
        const Changes changes = shared->pending;
        guard.unlock();
        std::optional<std::string> failure = writeChanges(file, changes);
        guard.lock();
        if (!failure) {
            // Changes made again while this write ran stay for the next one.
            for (const auto& [key, change] : changes) {
                auto it = shared->pending.find(key);
                if (it != shared->pending.end() && it->second.generation == change.generation)
                    shared->pending.erase(it);
            }
        }
        shared->failure = std::move(failure);
        shared->outcomeTaken = false;
        shared->finished = ticket;
        shared->done.notify_all();
        if (shared->store) QMetaObject::invokeMethod(shared->store, "collectOutcome", Qt::QueuedConnection);
    }
}

void SettingsStore::collectOutcome() {
    std::optional<std::string> failure;
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->outcomeTaken) return;
        shared_->outcomeTaken = true;
        failure = shared_->failure;
    }
    writeFailing_ = failure.has_value();
    setProblem(failure ? std::optional<std::string>(writeFailure + *failure) : std::nullopt);
}

void SettingsStore::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) return;
    problem_ = std::move(problem);
    emit problemChanged();
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->second.typeId() == QMetaType::QByteArray) return it->second.toByteArray();
    if (it->second.typeId() == QMetaType::QString) return it->second.toString().toUtf8();
    return std::nullopt;
}

std::optional<QString> SettingsStore::text(const QString& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.typeId() != QMetaType::QString) return std::nullopt;
    return it->second.toString();
}

std::optional<QStringList> SettingsStore::textList(const QString& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->second.typeId() == QMetaType::QStringList) return it->second.toStringList();
    if (it->second.typeId() == QMetaType::QString) return QStringList{it->second.toString()};
    return std::nullopt;
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    values_[key] = value;
    if (!writable_) return;
    std::lock_guard guard(shared_->lock);
    shared_->pending[key] = Change{value, ++shared_->generation};
}

void SettingsStore::remove(const QString& key) {
    values_.erase(key);
    if (!writable_) return;
    std::lock_guard guard(shared_->lock);
    shared_->pending[key] = Change{std::nullopt, ++shared_->generation};
}

bool SettingsStore::hasUnsavedChanges() const {
    std::lock_guard guard(shared_->lock);
    return !shared_->pending.empty();
}

void SettingsStore::save(std::chrono::milliseconds wait) {
    if (!writable_) return;
    // While writes fail (a lock held elsewhere for long), an edit does not wait for yet another
    // failure; the outcome comes when the write is done. Only the last save when quitting waits.
    if (writeFailing_ && wait < quitWait) wait = std::chrono::milliseconds(0);
    {
        std::unique_lock guard(shared_->lock);
        if (shared_->pending.empty()) return;
        const std::uint64_t ticket = ++shared_->requested;
        shared_->wake.notify_one();
        shared_->done.wait_for(guard, wait, [&] { return shared_->finished >= ticket; });
    }
    collectOutcome();
}

} // namespace kelvaron
