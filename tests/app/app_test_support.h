// Helpers of the application-model tests: empty settings stores for one test, and direct access to
// the store file and its values as another process would see them.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace kelvaron::testing {

// Empties the application's store and the former product's store when made and again when gone, so
// every test starts as a first start and leaves nothing behind.
class FreshStores {
public:
    FreshStores() { clear(); }
    ~FreshStores() { clear(); }
    FreshStores(const FreshStores&) = delete;
    FreshStores& operator=(const FreshStores&) = delete;

    static void clear() {
        QSettings own("Kelvaron", "Kelvaron");
        QSettings former("local.quirn.app", QString());
        for (QSettings* s : {&own, &former}) {
            s->clear();
            s->sync();
        }
    }
};

inline std::filesystem::path configHome() {
    return std::getenv("XDG_CONFIG_HOME");
}
inline std::filesystem::path storeFile() {
    return configHome() / "Kelvaron" / "Kelvaron.conf";
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A value of the application's store, read afresh.
inline QVariant storedValue(const QString& key) {
    QSettings store("Kelvaron", "Kelvaron");
    return store.value(key);
}
inline std::optional<std::string> storedData(const QString& key) {
    const QVariant v = storedValue(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray().toStdString();
}
inline void setStored(const QString& key, const QVariant& value, const QString& organization = "Kelvaron",
                      const QString& application = "Kelvaron") {
    QSettings store(organization, application);
    store.setValue(key, value);
    store.sync();
}

} // namespace kelvaron::testing
