// StylePrompts: the modal prompts and file dialogs of the style templates (the name of a saved look,
// renaming, the files to import, the file to export to, the confirmation before deleting), called from
// the menu, the style section and the style manager. Each runs modally on the main thread and hands
// what the user chose to the model; any other answer changes nothing.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace kelvaron {

class AppModel;
struct ChartStyle;

namespace StylePrompts {

// "Look als Vorlage speichern": asks for a name (proposing "Neue Vorlage") and saves the current look
// under it.
void saveLook(AppModel& model, QWidget* parent);
// Asks for a new name of a style and renames it.
void rename(AppModel& model, const ChartStyle& style, QWidget* parent);
// Lets the user choose style files (JSON, several at once) and hands them to the model's import.
void importFiles(AppModel& model, QWidget* parent);
// Asks where to write a style file, proposing the style's file name, and exports the style there.
void exportStyle(AppModel& model, const ChartStyle& style, QWidget* parent);
// Asks whether to delete a style and deletes it on "Löschen".
void deleteStyle(AppModel& model, const ChartStyle& style, QWidget* parent);

// The name prompt itself: `title` in bold, `message` below it (hidden when empty), a field holding
// `value`, and the buttons `button` and "Abbrechen". Returns the field's text trimmed of blanks and
// line breaks when `button` was chosen and that text is not empty; otherwise none.
std::optional<QString> askName(const QString& title, const QString& message, const QString& value,
                               const QString& button, QWidget* parent);

} // namespace StylePrompts

} // namespace kelvaron
