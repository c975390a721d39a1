// ExportSheet: the window-modal dialog in which the user chooses codec, alpha mode, frame size and
// frame rate, picks the destination file and watches the export run.
#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QWidget;

namespace kelvaron {

class AppModel;

// Keeps no state of its own: every element follows the published fields of the model, and every
// choice is written back to the model at once. The editor shows it while `showExport` is true;
// closing it writes false there. While an export runs the form is disabled, the only button is
// "Abbrechen", and the user cannot close the sheet (the export ends through the model); the program
// still can, and the export then runs on without it.
class ExportSheet : public QDialog {
    Q_OBJECT
public:
    ExportSheet(AppModel& model, QWidget* parent);

    // Asks for the destination with a save dialog that proposes the model's suggested file name and
    // offers only the codec's file type; starts the export only for a chosen file.
    void chooseDestination();

public slots:
    // Escape and "Schließen": close the sheet, except while an export runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    // The parts of the sheet, top to bottom; each makes its widgets in the order of the focus.
    QWidget* buildForm(QWidget* parent);
    void addCodecRows(QFormLayout* rows, QWidget* frame);
    void addAlphaRows(QFormLayout* rows, QWidget* frame);
    void addResolutionRow(QFormLayout* rows, QWidget* frame);
    void addFormatRows(QFormLayout* rows, QWidget* frame);
    void addFrameRateRow(QFormLayout* rows, QWidget* frame);
    void addLengthRow(QFormLayout* rows, QWidget* frame);
    QWidget* buildProgressRow(QWidget* parent);
    QWidget* buildResultRow(QWidget* parent);
    QLayout* buildButtonRow(QWidget* parent);
    // Choices and buttons act on the model.
    void connectControls();
    void connectModel();
    // The form follows the document, the format and the export settings.
    void refreshForm();
    // Progress, result row and buttons follow the export state.
    void refreshExportState();
    void refreshResultColours();
    bool exportRunning() const;
    void cancelExport();
    // The result row, when "Im Dateimanager zeigen" found nothing that shows folders.
    void showNoFileManager();

    AppModel& model_;

    QWidget* form_ = nullptr;
    QComboBox* codecPicker_ = nullptr;
    QLabel* codecCaption_ = nullptr;
    QLabel* alphaLabel_ = nullptr;
    QComboBox* alphaPicker_ = nullptr;
    QLabel* alphaCaption_ = nullptr;
    QComboBox* resolutionPicker_ = nullptr;
    QLabel* formatValue_ = nullptr;
    QComboBox* frameRatePicker_ = nullptr;
    QLabel* lengthValue_ = nullptr;

    QWidget* progressRow_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressLabel_ = nullptr;

    QWidget* resultRow_ = nullptr;
    QLabel* resultIcon_ = nullptr;
    QLabel* resultText_ = nullptr;

    QPushButton* revealButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
};

} // namespace kelvaron
