// Whether a window can be shown at all: Qt aborts the process when it finds no display, so the
// program asks first and explains itself in German instead.
#pragma once

#include <string_view>

namespace kelvaron::DisplayCheck {

// The environment values that let Qt reach a display; a null pointer is an unset variable.
struct Environment {
    const char* display = nullptr;        // DISPLAY
    const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
    const char* qpaPlatform = nullptr;    // QT_QPA_PLATFORM
};

// The process's own environment.
Environment current();

// True when one of the three names a display or platform (an empty value names none).
bool hasDisplay(const Environment& environment);

// The line written on standard error when there is no display (ends with a line feed).
inline constexpr std::string_view kNoDisplayMessage =
    "Kein Bildschirm gefunden (weder DISPLAY noch WAYLAND_DISPLAY noch QT_QPA_PLATFORM ist gesetzt): "
    "Das Programmfenster kann nicht geöffnet werden. Ohne Bildschirm laufen nur die Stapelmodi "
    "--selftest, --icon und --dmg-background.\n";

} // namespace kelvaron::DisplayCheck
