// One typed row of the document in the data section: colour well, value, unit, back value, label
// and the row menu. A row is tied to its element by the element's id, so it keeps its widgets (and
// the field being typed in its focus) when rows are moved, added or removed around it.
#pragma once

#include <QWidget>
#include <string>

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;

namespace kelvaron {

class AppModel;
struct ChartConfig;

namespace form {

class ColorWell;
class ToneLabel;

class SegmentRow : public QWidget {
    Q_OBJECT
public:
    SegmentRow(AppModel& model, std::string id, QWidget* parent = nullptr);

    const std::string& id() const { return id_; }

    // Position of the row's element in the document, 0 when the document no longer has it.
    int index() const;
    // "%" for pie and donut, else the document's unit without surrounding blanks.
    QString unitLabel() const;
    // Whether the row has its own colour well: not for lines and areas, not for single-colour bars.
    bool hasColor() const;

    void refresh();

    ColorWell* colorWell() const { return well_; }
    QLineEdit* valueField() const { return value_; }
    ToneLabel* unitText() const { return unit_; }
    QLineEdit* backValueField() const { return back_; }
    QLineEdit* labelField() const { return label_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    QAction* moveUpAction() const { return up_; }
    QAction* moveDownAction() const { return down_; }
    QAction* resetColorAction() const { return resetColor_; }
    QAction* removeAction() const { return remove_; }

private:
    void updateMenu();
    template <typename Change> void editSegment(Change&& change);

    AppModel& model_;
    std::string id_;
    ColorWell* well_ = nullptr;
    QLineEdit* value_ = nullptr;
    ToneLabel* unit_ = nullptr;
    QLineEdit* back_ = nullptr;
    QLineEdit* label_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* up_ = nullptr;
    QAction* down_ = nullptr;
    QAction* resetColor_ = nullptr;
    QAction* remove_ = nullptr;
};

} // namespace form
} // namespace kelvaron
