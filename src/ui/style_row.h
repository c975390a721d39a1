// StyleRow: one line of the style manager's list (swatches, name with the default badge, summary,
// "Anwenden" and the actions menu). StyleSwatches: the small colour tile that previews a style.
#pragma once

#include "model/chart_style.h"

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QToolButton;

namespace kelvaron {

class AppModel;

class StyleSwatches : public QWidget {
    Q_OBJECT
public:
    explicit StyleSwatches(ChartStyle style, QWidget* parent = nullptr);

    // The colours of the bars: the style's own list (at most the first five), else four colours of
    // its scheme for its background's lightness.
    static std::vector<RGBColor> colors(const ChartStyle& style);
    // The tile behind the bars: the background of the style; transparent shows as see-through grey.
    static QColor tileColor(const ChartStyle& style);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartStyle style_;
};

class StyleRow : public QWidget {
    Q_OBJECT
public:
    StyleRow(AppModel& model, ChartStyle style, QWidget* parent = nullptr);

    // One line: font family, background, "Kontur", "Schatten", "Standardfarben", joined by " · ".
    static std::string summary(const ChartStyle& style);

    const ChartStyle& style() const { return style_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* badge() const { return badge_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* applyButton() const { return apply_; }
    QToolButton* actionsButton() const { return actions_; }
    QMenu* actionsMenu() const { return menu_; }
    QAction* defaultAction() const { return makeDefault_; }
    QAction* overwriteAction() const { return overwrite_; }
    QAction* renameAction() const { return rename_; }
    QAction* exportAction() const { return export_; }
    QAction* moveUpAction() const { return moveUp_; }
    QAction* moveDownAction() const { return moveDown_; }
    QAction* deleteAction() const { return delete_; }

private:
    // The parts of the row, left to right, then the entries of the actions menu.
    QLayout* buildText(bool isDefault);
    QLabel* buildBadge();
    QPushButton* buildApplyButton();
    QToolButton* buildActionsButton();
    void buildActionsMenu(bool isDefault);

    AppModel& model_;
    ChartStyle style_;
    QLabel* name_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* apply_ = nullptr;
    QToolButton* actions_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* makeDefault_ = nullptr;
    QAction* overwrite_ = nullptr;
    QAction* rename_ = nullptr;
    QAction* export_ = nullptr;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    QAction* delete_ = nullptr;
};

} // namespace kelvaron
