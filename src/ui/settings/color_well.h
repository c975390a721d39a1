// The colour well of the form: a small button showing a colour that opens the colour dialog
// (without an alpha channel) and reports the colour the user chose.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QPointer>

namespace kelvaron::form {

class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    // The colour shown; setting it reports nothing.
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    // The dialog while it is open (window-modal, so the rest of the window waits for it), else null.
    QColorDialog* dialog() const { return dialog_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user confirmed a colour in the dialog.
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();
    QColor color_{Qt::white};
    QPointer<QColorDialog> dialog_;
};

} // namespace kelvaron::form
