// One always-open section of the settings form: a header above a framed box of rows and an optional
// footer below it. Sections are built once and brought up to date in place from the document.
#pragma once

#include <QFrame>
#include <QString>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelvaron {

class AppModel;

namespace form {

class ToneLabel;

class FormSection : public QWidget {
    Q_OBJECT
public:
    // A section with a plain text header (none for an empty header).
    FormSection(AppModel& model, const QString& header, QWidget* parent = nullptr);

    // Reads the model's document and validation and sets every control, text, visibility and
    // enabled state from them. Controls are set without writing back, and a text field is only
    // given a new text when its text differs, so the field being typed in keeps its cursor.
    virtual void refresh() = 0;

    // A row with a label in the label column; the label is returned so that it can be aligned.
    QLabel* addLabelledRow(const QString& title, QWidget* field);
    // A row across both columns (switches, notes, segmented pickers without title).
    void addWideRow(QWidget* widget);
    // Shows or hides a row by its field (or wide) widget; the label goes with it.
    void setRowVisible(QWidget* field, bool visible);
    // The row holding a field (its label and the field), or null.
    QWidget* rowOf(QWidget* field) const;

    // The width of the label column, so that all sections can share one.
    int labelColumnHint() const;
    void setLabelColumnWidth(int width);

    QLabel* headerLabel() const { return headerLabel_; }
    ToneLabel* footerLabel() const { return footer_; }
    void setHeaderText(const QString& text);
    void setFooterText(const QString& text);

protected:
    // The header row, for sections whose header holds more than its text.
    QWidget* headerRow() const { return headerRow_; }
    // Rows above the form inside the box, for sections that keep lists of their own.
    QVBoxLayout* boxLayout() const { return boxLayout_; }
    void changeEvent(QEvent* event) override;
    AppModel& model_;

private:
    void paintBox();
    QWidget* headerRow_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QFrame* box_ = nullptr;
    QVBoxLayout* boxLayout_ = nullptr;
    // The rows, one widget each: a label of the shared column width and its field, or one wide
    // widget. Rows are shown and hidden as a whole, so a hidden row leaves no gap.
    QVBoxLayout* rows_ = nullptr;
    std::vector<std::pair<QWidget*, QWidget*>> rowOf_; // field → row
    std::vector<QLabel*> labels_;
    ToneLabel* footer_ = nullptr;
};

} // namespace form
} // namespace kelvaron
