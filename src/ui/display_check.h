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

// The line written when a display is named but Qt cannot open it (ends with a line feed).
inline constexpr std::string_view kUnreachableMessage =
    "Der Bildschirm ist nicht erreichbar (DISPLAY, WAYLAND_DISPLAY oder QT_QPA_PLATFORM nennt einen, den "
    "Qt nicht öffnen kann): Das Programmfenster kann nicht geöffnet werden. Ohne Bildschirm laufen nur die "
    "Stapelmodi --selftest, --icon und --dmg-background.\n";

// While it lives, a fatal message of Qt (which would abort the process with a core dump) ends the
// process with status 1 and kUnreachableMessage instead. Meant to guard the making of the
// QApplication only, where such a message means that the named display cannot be opened.
class FatalGuard {
public:
    FatalGuard();
    ~FatalGuard();
    FatalGuard(const FatalGuard&) = delete;
    FatalGuard& operator=(const FatalGuard&) = delete;
};

} // namespace kelvaron::DisplayCheck
