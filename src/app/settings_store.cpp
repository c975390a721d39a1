// Opening the settings stores and reading their values by kind.
#include "app/settings_store.h"

namespace kelvaron::SettingsStore {

std::unique_ptr<QSettings> openApplicationStore() {
    return std::make_unique<QSettings>(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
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
