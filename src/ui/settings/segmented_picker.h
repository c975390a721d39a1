// A segmented picker: a row of joined toggle buttons of which exactly one is on, for the short
// choices of the form (build order, bar colours, background).
#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace kelvaron::form {

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(const QStringList& options, QWidget* parent = nullptr);

    int currentIndex() const;
    // Turns the option on without reporting it.
    void setCurrentIndex(int index);
    QToolButton* button(int index) const;
    int count() const;

signals:
    // The user turned an option on.
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_ = nullptr;
};

} // namespace kelvaron::form
