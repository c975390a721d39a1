// Whether a window can be shown: the environment that lets Qt reach a display.
#include "ui/display_check.h"

#include <cstdlib>

namespace kelvaron::DisplayCheck {

Environment current() {
    return {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM")};
}

bool hasDisplay(const Environment& environment) {
    auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
    return named(environment.display) || named(environment.waylandDisplay) || named(environment.qpaPlatform);
}

} // namespace kelvaron::DisplayCheck
