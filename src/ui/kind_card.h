// KindCard: one card of the start page: the chart kind's drawn icon on a dark tile, its title and
// description; a click on the card opens that kind.
#pragma once

#include "model/chart_config.h"

#include <QAbstractButton>
#include <functional>

class QLabel;

namespace kelvaron {

class KindCard : public QAbstractButton {
    Q_OBJECT
public:
    KindCard(ChartKind kind, std::function<void()> action, QWidget* parent = nullptr);

    ChartKind kind() const { return kind_; }

    // The card's texts: "Tortendiagramm", "Anteile an einem Ganzen, Summe 100 %", ….
    static QString title(ChartKind kind);
    static QString description(ChartKind kind);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the rounded card takes clicks, not the corners outside it.
    bool hitButton(const QPoint& pos) const override;

private:
    ChartKind kind_;
    std::function<void()> action_;
};

} // namespace kelvaron
