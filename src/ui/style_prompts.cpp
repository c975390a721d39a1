// StylePrompts: the style-template prompts. Until the prompts themselves exist they answer as a
// cancelled prompt does: nothing is chosen and nothing changes.
#include "ui/style_prompts.h"

namespace kelvaron::StylePrompts {

std::optional<QString> saveLook(AppModel&, QWidget*) {
    return std::nullopt;
}

void importFiles(AppModel&, QWidget*) {}

} // namespace kelvaron::StylePrompts
