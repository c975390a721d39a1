// Answering the modal dialogs of a test: the next dialog that becomes the active modal widget is
// handed to a function (which presses its button), while the code under test waits in exec().
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace kelvaron::testing {

// Polls until a modal dialog is up, then answers it once. `answered` is set when the answer ran, so a
// test can tell a dialog that never came from one that was answered.
inline void answerNextModal(std::function<void(QWidget*)> answer, bool* answered = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer), answered] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(w);
        if (answered) *answered = true;
    });
    timer->start();
}

// The push button of a dialog with exactly this text, or null.
inline QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Types into the name prompt's field and presses one of its buttons.
inline std::function<void(QWidget*)> typeAndPress(std::optional<QString> text, QString button) {
    return [text = std::move(text), button = std::move(button)](QWidget* w) {
        if (text) w->findChild<QLineEdit*>()->setText(*text);
        if (QPushButton* b = buttonNamed(w, button)) b->click();
    };
}

} // namespace kelvaron::testing
