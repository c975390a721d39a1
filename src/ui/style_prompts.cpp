// StylePrompts: the name dialog, the delete confirmation and the file dialogs of style templates.
#include "ui/style_prompts.h"

#include "app/app_model.h"
#include "model/chart_style.h"
#include "model/style_file.h"
#include "model/text_trim.h"
#include "ui/long_text.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

namespace kelvaron::StylePrompts {

namespace {

// Runs the user prompts for style templates as dialogs built on the stack: each blocks in exec()
// until it is answered, and the model is called only after a confirming answer. Saving a look and
// renaming share askName, which turns cancelling and a blank name into the same empty result. The
// functions that take an existing style copy its id before exec() and use only that copy
// afterwards, because events keep running while a dialog is open and the caller's reference may
// not outlast it. Chosen files reach the model as filesystem paths.
std::filesystem::path toPath(const QString& file) {
    return std::filesystem::path(file.toStdString());
}

// Shared by import and export, so a file saved with the default suffix is listed again when
// importing.
const QString jsonFilter = QStringLiteral("JSON (*.json)");

} // namespace

std::optional<QString> askName(const QString& title, const QString& message, const QString& value,
                               const QString& button, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("styleNamePrompt"));
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    auto* column = new QVBoxLayout(&dialog);
    column->setSpacing(10);
    auto* heading = new QLabel(title, &dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    if (!message.isEmpty()) {
        auto* info = new QLabel(message, &dialog);
        info->setWordWrap(true);
        info->setMaximumWidth(320);
        column->addWidget(info);
    }
    // The widgets are children of the stack-built dialog and live until this function returns, so
    // the field can still be read after exec().
    auto* field = new QLineEdit(value, &dialog);
    field->setFixedSize(280, 24);
    column->addWidget(field);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The confirming button first, as the alerts of the system put it; it answers Return.
    auto* confirm = new QPushButton(button, &dialog);
    confirm->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), &dialog);
    row->addWidget(confirm);
    row->addWidget(cancel);
    column->addLayout(row);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // With the proposed name selected, the first key typed replaces it, while Return at once
    // accepts it unchanged.
    field->setFocus();
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The trimmed view points into this string, so it has to stay a named local until the result
    // is built.
    const std::string typed = field->text().toStdString();
    const std::string_view trimmed = trimBlanksAndLineBreaks(typed);
    // A name of nothing but blanks ends like a cancelled prompt, so callers have a single case to
    // test; "  Blau  " comes back as "Blau".
    if (trimmed.empty()) return std::nullopt;
    // The length must be passed along: the view carries no terminator of its own, and reading on
    // from data() would bring the trimmed end back.
    return QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
}

void saveLook(AppModel& model, QWidget* parent) {
    const auto name = askName(
        QStringLiteral("Look als Vorlage speichern"),
        QStringLiteral("Gespeichert werden Farben, Schrift und Schnitte, Kontur, Schatten, Hintergrund "
                       "sowie Fugen, Abstände, Ecken und Linien."),
        QStringLiteral("Neue Vorlage"), QStringLiteral("Speichern"), parent);
    if (name) model.saveCurrentStyle(name->toStdString());
}

void rename(AppModel& model, const ChartStyle& style, QWidget* parent) {
    const std::string id = style.id; // the list may be replaced while the prompt is open
    // The empty message leaves out the info label. The current name is converted before the prompt
    // opens, so style is not read once events run again.
    const auto name = askName(QStringLiteral("Vorlage umbenennen"), QString(),
                              QString::fromStdString(style.name), QStringLiteral("Umbenennen"), parent);
    if (name) model.renameStyle(id, name->toStdString());
}

void importFiles(AppModel& model, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Kelvaron-Vorlagen (JSON) auswählen"));
    dialog.setObjectName(QStringLiteral("styleImportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several files can be picked, but only existing ones; they go to the model in one call rather
    // than one call per file.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(jsonFilter);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::filesystem::path> files;
    for (const QString& f : dialog.selectedFiles()) files.push_back(toPath(f));
    if (!files.empty()) model.importStyles(files);
}

void exportStyle(AppModel& model, const ChartStyle& style, QWidget* parent) {
    const std::string id = style.id;
    QFileDialog dialog(parent, QStringLiteral("Die Vorlage wird als JSON-Datei gespeichert und lässt sich "
                                              "in anderen Kelvaron-Installationen importieren."));
    dialog.setObjectName(QStringLiteral("styleExportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile admits a name that does not exist yet; in save mode Qt asks before an existing file
    // is replaced.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(jsonFilter);
    // Added when the typed name has no suffix: "blau" becomes "blau.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QString::fromStdString(StyleCodec::fileName(style)));
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    // The emptiness test has to come first, since front() on an empty list is undefined.
    if (chosen.isEmpty() || chosen.front().isEmpty()) return;
    model.exportStyle(id, toPath(chosen.front()));
}

void deleteStyle(AppModel& model, const ChartStyle& style, QWidget* parent) {
    const std::string id = style.id;
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("styleDeletePrompt"));
    box.setIcon(QMessageBox::Warning);
    box.setText(breakableAnywhere(QStringLiteral("Vorlage „") + QString::fromStdString(style.name) +
                                  QStringLiteral("“ löschen?")));
    const QString info = QStringLiteral("Diagramme, die sie verwenden, behalten ihren Look.");
    // Qt creates the label for this text when the text is set, so the search for it has to follow.
    box.setInformativeText(info);
    // Qt's box makes the informative text as narrow as it can; two lines read better than three.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(info) / 2 +
                               label->fontMetrics().averageCharWidth() * 4);
    QPushButton* remove = box.addButton(QStringLiteral("Löschen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    // Return therefore confirms the deletion, while Escape or closing the box counts as
    // "Abbrechen".
    box.setDefaultButton(remove);
    box.setEscapeButton(cancel);
    box.exec();
    // For buttons added with a text of their own, exec() returns no usable standard button code,
    // so the clicked button is compared instead.
    if (box.clickedButton() == remove) model.deleteStyle(id);
}

} // namespace kelvaron::StylePrompts
