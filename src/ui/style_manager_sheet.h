// StyleManagerSheet: the window-modal dialog that lists the style templates (one StyleRow each) and
// manages them: apply, make default, overwrite, rename, export, move, delete, save the look, import.
#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kelvaron {

class AppModel;
class StyleRow;

namespace form {
class ToneLabel;
}

class StyleManagerSheet : public QDialog {
    Q_OBJECT
public:
    StyleManagerSheet(AppModel& model, QWidget* parent);

    // The rows of the list in list order (empty while there are no styles).
    const std::vector<StyleRow*>& rows() const { return rows_; }
    QLabel* emptyLabel() const { return empty_; }
    QScrollArea* listArea() const { return list_; }
    form::ToneLabel* messageLabel() const { return message_; }
    QPushButton* saveLookButton() const { return saveLook_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* doneButton() const { return done_; }

private:
    void rebuildList();
    void showMessage();
    // Grows or shrinks the sheet to its content (the list's rows, the message) at its fixed width.
    void fitHeight();

    AppModel& model_;
    QLabel* empty_ = nullptr;
    QScrollArea* list_ = nullptr;
    QWidget* listContent_ = nullptr;
    std::vector<StyleRow*> rows_;
    form::ToneLabel* message_ = nullptr;
    QPushButton* saveLook_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace kelvaron
