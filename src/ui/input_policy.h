// How the window takes keys, the wheel and Tab, the way users of good desktop programs expect:
// - the menu shortcuts of a window win over the keys a text field would take for itself (Ctrl+E
//   moves a line edit's cursor to the end of the line on Linux, yet here it exports);
// - the wheel over a form scrolls the form; a picker, number field or slider in it takes the wheel
//   only once the user has given it the focus (by a click or by Tab);
// - Tab follows the order in which a container's layouts place their widgets.
#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace kelvaron {

// Lets every enabled shortcut of `window`'s actions through before a focused widget of that window
// can claim the key. The filter is installed on the application and removed with the window.
void giveMenuShortcutsPriority(QWidget* window);

// Makes the wheel over the pickers, number fields and sliders inside `area` scroll the area unless the
// control has the focus. Those controls no longer take the focus from the wheel itself.
void scrollFormWithWheel(QAbstractScrollArea* area);

// Chains the focusable widgets of `container` in the order its layouts hold them (depth first), all
// after the first of them, which keeps its place in the window's Tab order. A focusable widget's own
// children (a spin box's line edit) are left to it. Call again when widgets are added or moved.
void orderTabChain(QWidget* container);

} // namespace kelvaron
