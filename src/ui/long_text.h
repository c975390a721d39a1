// Long texts that must not widen their pane: one-line labels and buttons that ask for the width of
// their whole text but make do with less, cutting it with "…" and showing it whole in the tooltip,
// and messages that wrap anywhere when they have no break of their own. The texts themselves stay
// whole (text() returns them); only the painting cuts.
#pragma once

#include "ui/settings/form_style.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>
#include <type_traits>

namespace kelvaron {

// The text with a zero-width break opportunity between the characters of every run without a break of
// its own that is longer than a few characters, so that a word-wrapped label can break it anywhere.
QString breakableAnywhere(const QString& text);
// The text as a button or menu shows it, "&" not taken as a mnemonic.
QString withoutMnemonics(const QString& text);
// The tooltip of a widget whose text is cut: the whole text, then the widget's own tip.
QString wholeTextTip(const QString& whole, const QString& ownTip);

// A one-line label of plain text that is cut with "…" when it gets less than its whole width. A
// template over the label class, so that the label keeps its own class (and its tone, for a
// ToneLabel) wherever widgets are looked up by class.
template <class Label> class ElidedLabel : public Label {
    static_assert(std::is_base_of_v<QLabel, Label>);

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr) : Label(text, parent) {
        this->setWordWrap(false);
        this->setTextFormat(Qt::PlainText);
    }
    // Whether the text is cut at the label's present width.
    bool isElided() const { return this->fontMetrics().horizontalAdvance(this->text()) > room(); }
    QSize minimumSizeHint() const override {
        QSize hint = Label::minimumSizeHint();
        hint.setWidth(
            std::min(this->sizeHint().width(), this->fontMetrics().horizontalAdvance(QStringLiteral("……"))));
        return hint;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && isElided()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               wholeTextTip(this->text(), this->toolTip()), this);
            return true;
        }
        return Label::event(event);
    }
    void paintEvent(QPaintEvent* event) override {
        if (!isElided()) {
            Label::paintEvent(event);
            return;
        }
        QPainter p(this);
        const int m = this->margin();
        const QRect r = this->contentsRect().adjusted(m, m, -m, -m);
        const QString shown = this->fontMetrics().elidedText(this->text(), Qt::ElideRight, r.width());
        this->style()->drawItemText(&p, r, int(this->alignment()), this->palette(), this->isEnabled(), shown,
                                    this->foregroundRole());
    }

private:
    int room() const { return this->contentsRect().width() - 2 * this->margin(); }
};

// A push or tool button whose text (set with setText, mnemonics escaped by the caller) is cut with "…"
// when the layout gives it less than the whole text needs.
template <class Button> class ElidingButton : public Button {
    static_assert(std::is_base_of_v<QPushButton, Button> || std::is_base_of_v<QToolButton, Button>);

public:
    using Button::Button;

    // The text as painted at the button's present width.
    QString shownText() const {
        const QString whole = Button::text();
        const int room = this->width() - chrome();
        if (this->width() >= Button::sizeHint().width()) return whole;
        return withoutMnemonics(this->fontMetrics().elidedText(plainText(), Qt::ElideRight, room));
    }
    bool isElided() const { return shownText() != Button::text(); }

    QSize minimumSizeHint() const override {
        const QSize whole = Button::sizeHint();
        const int least = chrome() + this->fontMetrics().horizontalAdvance(QStringLiteral("……"));
        return {std::min(whole.width(), least), whole.height()};
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && isElided()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               wholeTextTip(plainText(), this->toolTip()), this);
            return true;
        }
        return Button::event(event);
    }
    void paintEvent(QPaintEvent* event) override {
        if (!isElided()) {
            Button::paintEvent(event);
            return;
        }
        QStylePainter p(this);
        if constexpr (std::is_base_of_v<QPushButton, Button>) {
            QStyleOptionButton option;
            this->initStyleOption(&option);
            option.text = shownText();
            p.drawControl(QStyle::CE_PushButton, option);
        } else {
            QStyleOptionToolButton option;
            this->initStyleOption(&option);
            option.text = shownText();
            p.drawComplexControl(QStyle::CC_ToolButton, option);
        }
    }

private:
    // The text as a user reads it: the caller's escaped ampersands single again.
    QString plainText() const {
        QString plain = Button::text();
        plain.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return plain;
    }
    // What of the whole width is not text: frame, margins, icon, menu arrow.
    int chrome() const {
        return Button::sizeHint().width() -
               this->fontMetrics().size(Qt::TextShowMnemonic, Button::text()).width();
    }
};

} // namespace kelvaron
