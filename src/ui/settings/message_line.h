// One error or note line under the data rows: a small symbol and a wrapped text, both in the
// line's colour (red for errors, dimmed for notes).
#pragma once

#include "ui/settings/form_style.h"

#include <QWidget>

class QLabel;

namespace kelvaron::form {

class MessageLine : public QWidget {
    Q_OBJECT
public:
    MessageLine(bool error, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    bool isError() const { return error_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcon();
    bool error_;
    QString full_;
    QLabel* icon_ = nullptr;
    ToneLabel* text_ = nullptr;
};

} // namespace kelvaron::form
