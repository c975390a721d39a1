// Opening the settings stores and reading their values by kind.
#include "app/settings_store.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvaron::SettingsStore {

namespace {

// QSettings guards each write with a lock file beside the store, which it creates empty and then
// fills with the writer's process id. A writer killed between the two leaves an empty lock that
// QLockFile cannot attribute to any process, so it waits for its 30 s stale time, and the first save
// after the restart would freeze the program that long. A live writer fills its lock within
// microseconds: a lock still empty and unchanged a moment later belongs to a dead one.
void removeDeadEmptyLock(const QString& storePath) {
    const QByteArray lock = (storePath + QStringLiteral(".lock")).toLocal8Bit();
    struct stat first {};
    if (::stat(lock.constData(), &first) != 0 || first.st_size != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    struct stat second {};
    if (::stat(lock.constData(), &second) != 0) return;
    if (second.st_size == 0 && second.st_ino == first.st_ino &&
        second.st_mtim.tv_sec == first.st_mtim.tv_sec && second.st_mtim.tv_nsec == first.st_mtim.tv_nsec)
        ::unlink(lock.constData());
}

} // namespace

std::unique_ptr<QSettings> openApplicationStore() {
    auto store = std::make_unique<QSettings>(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
    removeDeadEmptyLock(store->fileName());
    return store;
}

std::unique_ptr<QSettings> openFormerStore() {
    return std::make_unique<QSettings>(QStringLiteral("local.quirn.app"), QString());
}

std::optional<QByteArray> data(const QSettings& store, const QString& key) {
    const QVariant v = store.value(key);
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
    return std::nullopt;
}

std::optional<QString> text(const QSettings& store, const QString& key) {
    const QVariant v = store.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

std::optional<QStringList> textList(const QSettings& store, const QString& key) {
    const QVariant v = store.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() == QMetaType::QString) return QStringList{v.toString()};
    return std::nullopt;
}

} // namespace kelvaron::SettingsStore
