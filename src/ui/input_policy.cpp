// Keys, wheel and Tab order of the window: the application-wide filters and the Tab chain.
#include "ui/input_policy.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace kelvaron {

namespace {

class MenuShortcutsFirst : public QObject {
public:
    explicit MenuShortcutsFirst(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !window_ || widget->window() != window_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys without Ctrl, Alt or Meta are what fields type and move with: they stay the field's.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
        const QKeySequence pressed(key->keyCombination());
        for (QAction* action : window_->findChildren<QAction*>()) {
            if (!action->isEnabled() || action->shortcutContext() == Qt::WidgetShortcut) continue;
            if (!action->shortcuts().contains(pressed)) continue;
            // Left unaccepted, the override reaches no widget and the shortcut map triggers the action.
            key->ignore();
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

constexpr const char* wheelScrollsProperty = "kelvaronWheelScrollsArea";

// The picker, number field or slider that `widget` is or belongs to (a spin box's line edit belongs
// to its spin box), within its window; none for everything else, scroll bars included.
QWidget* wheelControl(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)))
            return w;
        if (w->isWindow()) break;
    }
    return nullptr;
}

QAbstractScrollArea* scrollingArea(QWidget* control) {
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w);
            area && area->property(wheelScrollsProperty).toBool())
            return area;
        if (w->isWindow()) break;
    }
    return nullptr;
}

class WheelScrollsForm : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* control = widget ? wheelControl(widget) : nullptr;
        if (!control) return false;
        QAbstractScrollArea* area = scrollingArea(control);
        if (!area) return false;
        // A wheel must not hand the focus over; a click or Tab still does.
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
        if (event->type() == QEvent::Polish || control->hasFocus()) return false;

        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = area->viewport();
        QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &scroll);
        return true;
    }
};

void collectFocusable(QLayout* layout, QList<QWidget*>& out);

// A focusable widget stands for itself and its children; another one is searched through its layout
// or, when it places its children itself, through them in the order they were made.
void collectFocusable(QWidget* w, QList<QWidget*>& out) {
    if (w->isWindow()) return;
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
    } else if (w->layout()) {
        collectFocusable(w->layout(), out);
    } else {
        for (QObject* child : w->children())
            if (auto* c = qobject_cast<QWidget*>(child)) collectFocusable(c, out);
    }
}

void collectFocusable(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            collectFocusable(w, out);
        else if (QLayout* inner = item->layout())
            collectFocusable(inner, out);
    }
}

} // namespace

void giveMenuShortcutsPriority(QWidget* window) {
    qApp->installEventFilter(new MenuShortcutsFirst(window));
}

void scrollFormWithWheel(QAbstractScrollArea* area) {
    static QPointer<WheelScrollsForm> filter;
    if (!filter) {
        filter = new WheelScrollsForm(qApp);
        qApp->installEventFilter(filter);
    }
    area->setProperty(wheelScrollsProperty, true);
    // Controls shown already were polished before the area was marked.
    for (QWidget* child : area->findChildren<QWidget*>()) {
        QEvent polish(QEvent::Polish);
        filter->eventFilter(child, &polish);
    }
}

void orderTabChain(QWidget* container) {
    QList<QWidget*> chain;
    if (container->layout()) collectFocusable(container->layout(), chain);
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace kelvaron
