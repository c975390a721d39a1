// A row of buttons at the leading edge and buttons at the trailing edge with a flexible space between,
// as the form's button rows are. When the pane is too narrow for both groups on one line, the trailing
// group moves onto a line of its own (still at the trailing edge), so no button leaves the pane and no
// text is cut.
#pragma once

#include <QWidget>

class QHBoxLayout;

namespace kelvaron::form {

class ButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit ButtonRow(QWidget* parent = nullptr);
    void addLeading(QWidget* widget);
    void addTrailing(QWidget* widget);
    // Whether the trailing group has a line of its own at the present width.
    bool isWrapped() const { return needsTwoLines(width()); }

    // The hints follow from the two groups alone: one line wide, at least as wide as the wider group,
    // and the height of two lines below the width of one. The row places the groups itself (it has no
    // layout of its own, so that the form's layout asks it for its height at a width).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    bool needsTwoLines(int width) const;
    int oneLineWidth() const;

    QWidget* leading_ = nullptr;
    QWidget* trailing_ = nullptr;
    QHBoxLayout* leadingLayout_ = nullptr;
    QHBoxLayout* trailingLayout_ = nullptr;
};

} // namespace kelvaron::form
