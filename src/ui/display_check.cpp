// Whether a window can be shown: the environment that lets Qt reach a display.
#include "ui/display_check.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelvaron::DisplayCheck {

Environment current() {
    return {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM")};
}

bool hasDisplay(const Environment& environment) {
    auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
    return named(environment.display) || named(environment.waylandDisplay) || named(environment.qpaPlatform);
}

namespace {

QtMessageHandler previousHandler = nullptr;
// Qt's own English warnings while the guard lives: shown after it when Qt got going, dropped when the
// German line replaces them.
struct Held {
    QtMsgType type;
    QString message;
};
std::vector<Held>* held = nullptr;

void endWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        if (held) held->push_back({type, message});
        return;
    }
    std::fwrite(kUnreachableMessage.data(), 1, kUnreachableMessage.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

FatalGuard::FatalGuard() {
    held = new std::vector<Held>;
    previousHandler = qInstallMessageHandler(endWithoutDisplay);
}

FatalGuard::~FatalGuard() {
    qInstallMessageHandler(previousHandler);
    for (const Held& h : *held) {
        const QByteArray text = h.message.toLocal8Bit();
        switch (h.type) {
        case QtDebugMsg:
            qDebug("%s", text.constData());
            break;
        case QtInfoMsg:
            qInfo("%s", text.constData());
            break;
        default:
            qWarning("%s", text.constData());
            break;
        }
    }
    delete held;
    held = nullptr;
    previousHandler = nullptr;
}

} // namespace kelvaron::DisplayCheck
