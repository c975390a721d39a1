// The data section of the form: one row per element of the document, the add and balance buttons,
// the sum of a pie or donut, the validation's error and note lines and the kind's footer.
#pragma once

#include "ui/long_text.h"
#include "ui/settings/form_section.h"

#include <string>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace kelvaron {

enum class ChartKind;
struct Validation;

namespace form {

class SegmentRow;
class MessageLine;

// The footer under the rows, by chart kind.
QString dataFooterText(ChartKind kind);
// "Segmente (3 von 10)": the kind's item plural with the row count and the maximum.
QString dataHeaderText(ChartKind kind, int rowCount);
// The sum as the "Summe" row shows it: "–" without parsed rows, else the sum with its decimals.
QString sumText(const Validation& validation);

class DataSection : public FormSection {
    Q_OBJECT
public:
    explicit DataSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;

    // The rows in the document's order.
    const std::vector<SegmentRow*>& rows() const { return rows_; }
    QToolButton* resetColorsButton() const { return resetColors_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* balanceButton() const { return balance_; }
    QWidget* sumRow() const { return sumRow_; }
    ToneLabel* sumValue() const { return sumValue_; }
    // The error and note lines shown (hidden ones left out), in order.
    QStringList errorTexts() const;
    QStringList noteTexts() const;

private:
    void syncRows();
    void syncLines(std::vector<MessageLine*>& pool, QVBoxLayout* layout,
                   const std::vector<std::string>& texts, bool error);

    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<SegmentRow*> rows_;
    QToolButton* resetColors_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* balance_ = nullptr;
    QWidget* sumRow_ = nullptr;
    ElidedLabel<ToneLabel>* sumValue_ = nullptr;
    QVBoxLayout* errorsLayout_ = nullptr;
    QVBoxLayout* notesLayout_ = nullptr;
    std::vector<MessageLine*> errors_;
    std::vector<MessageLine*> notes_;
};

} // namespace form
} // namespace kelvaron
