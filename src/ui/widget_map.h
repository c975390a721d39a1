// WidgetMap: for end-to-end tests that drive the real program with input events. When the environment
// variable KELVARON_WIDGET_MAP names a file, the program rewrites that file five times a second with
// the visible widgets of its windows: class, object name, text, state and global geometry; windows
// that are popups (menus, drop-down lists, completers) say so.
#pragma once

#include <QByteArray>

namespace kelvaron::WidgetMap {

// The current widgets as a JSON array (one object per visible widget of every visible window).
QByteArray describe();

// Starts the periodic writing when KELVARON_WIDGET_MAP is set; otherwise does nothing.
void scheduleIfRequested();

} // namespace kelvaron::WidgetMap
