// StylePrompts: the modal prompts for style templates (the name of a saved look, the files to import),
// called from the menu, the style section and the style manager.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace kelvaron {

class AppModel;

namespace StylePrompts {

// Asks for the name under which the current look is saved; none when the user cancels.
std::optional<QString> saveLook(AppModel& model, QWidget* parent);
// Lets the user choose style files and hands them to the model's import.
void importFiles(AppModel& model, QWidget* parent);

} // namespace StylePrompts

} // namespace kelvaron
