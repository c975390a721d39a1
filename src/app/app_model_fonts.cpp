// The application model's side of the fonts: their registration at start, the catalogue, a family by
// name, the face a text role takes by itself, the import of a font file and the program's own font
// files, all from the one font service of the process.
#include "app/app_model.h"
#include "render/fonts.h"

#include <QDir>
#include <mutex>

namespace kelvaron {

void AppModel::registerFonts() {
    Fonts::registerBundled();
}

std::vector<FontFamily> AppModel::fontCatalog() {
    std::lock_guard guard(Fonts::lock());
    return Fonts::loadCatalog();
}

std::optional<FontFamily> AppModel::fontFamily(std::string_view name) {
    return Fonts::family(name);
}

std::optional<FontFace> AppModel::automaticFace(TextRole role, const FontFamily& family) {
    return Fonts::face(weightOf(role), family.faces);
}

std::vector<std::string> AppModel::importFont(const std::filesystem::path& from) {
    return Fonts::importFont(from);
}

std::vector<std::filesystem::path> AppModel::fontFiles() {
    std::vector<std::filesystem::path> files;
    auto addFolder = [&](const std::filesystem::path& folder) {
        const QDir dir(QString::fromStdString(folder.string()));
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files))
            if (Fonts::isFontFileExtension(info.suffix().toLower().toStdString()))
                files.emplace_back(info.absoluteFilePath().toStdString());
    };
    if (const auto bundled = Fonts::bundledFontsDirectory()) addFolder(*bundled);
    addFolder(Fonts::userFontsDirectory());
    return files;
}

} // namespace kelvaron
