// WidgetMap: the visible widgets written as JSON for a test that clicks and types like a person.
#include "ui/widget_map.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace kelvaron::WidgetMap {

namespace {

QJsonObject entry(const QWidget* w) {
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    const qreal ratio = w->devicePixelRatioF();
    QJsonObject o{
        {"class", QString::fromLatin1(w->metaObject()->className())},
        {"name", w->objectName()},
        {"window", w->window()->windowTitle()},
        {"enabled", w->isEnabled()},
        {"focus", w->hasFocus()},
        // Screen pixels, as input events address them.
        {"x", qRound(origin.x() * ratio)},
        {"y", qRound(origin.y() * ratio)},
        {"w", qRound(w->width() * ratio)},
        {"h", qRound(w->height() * ratio)},
    };
    // An open menu, drop-down list or completer: it takes the keyboard while it is open.
    if (w->isWindow() && w->windowType() == Qt::Popup) o["popup"] = true;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        o["text"] = button->text();
        o["checked"] = button->isChecked();
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        o["text"] = label->text();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        o["text"] = edit->text();
        o["placeholder"] = edit->placeholderText();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        o["text"] = combo->currentText();
    }
    return o;
}

} // namespace

QByteArray describe() {
    QJsonArray list;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        list.append(entry(top));
        // An open menu's entries are actions, not widgets: each is listed with its place in the menu.
        if (const auto* menu = qobject_cast<const QMenu*>(top)) {
            const qreal ratio = menu->devicePixelRatioF();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible()) continue;
                const QRect r = menu->actionGeometry(action);
                const QPoint origin = menu->mapToGlobal(r.topLeft());
                list.append(QJsonObject{{"class", "QAction"},
                                        {"name", action->objectName()},
                                        {"window", menu->windowTitle()},
                                        {"text", action->text()},
                                        {"enabled", action->isEnabled()},
                                        {"checked", action->isChecked()},
                                        {"focus", false},
                                        {"x", qRound(origin.x() * ratio)},
                                        {"y", qRound(origin.y() * ratio)},
                                        {"w", qRound(r.width() * ratio)},
                                        {"h", qRound(r.height() * ratio)}});
            }
        }
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Dialogs are children of the main window but listed as windows of their own.
            if (w->isWindow()) continue;
            if (w->isVisible() && !w->visibleRegion().isEmpty()) list.append(entry(w));
        }
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void scheduleIfRequested() {
    const QString path = qEnvironmentVariable("KELVARON_WIDGET_MAP");
    if (path.isEmpty()) return;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [path] {
        // Written aside and renamed, so a reader never sees half a file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(describe());
        file.commit();
    });
    timer->start(200);
}

} // namespace kelvaron::WidgetMap
