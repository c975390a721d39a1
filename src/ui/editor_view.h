// EditorView: what the window shows while a chart kind is open: the settings form on the left, the
// preview over the transport bar on the right, a toolbar above (back to the start page, format,
// export), and the export sheet and style manager while the model asks for them.
#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;
class QSplitter;
class QToolButton;

namespace kelvaron {

class AppModel;
class ExportSheet;
class FormatPicker;
class PreviewView;
class SettingsView;
class StyleManagerSheet;
class TransportBar;

class EditorView : public QWidget {
    Q_OBJECT
public:
    explicit EditorView(AppModel& model, QWidget* parent = nullptr);
    ~EditorView() override;

    QSplitter* splitter() const { return splitter_; }
    SettingsView* settingsView() const { return settings_; }
    PreviewView* previewView() const { return preview_; }
    TransportBar* transportBar() const { return transport_; }
    QToolButton* overviewButton() const { return overview_; }
    QToolButton* exportButton() const { return export_; }
    FormatPicker* formatPicker() const { return format_; }
    // The open sheets; null while closed.
    ExportSheet* exportSheet() const;
    StyleManagerSheet* styleManagerSheet() const;

private:
    void showExportEnabled();
    void showExportSheet();
    void showStyleSheet();

    AppModel& model_;
    QSplitter* splitter_;
    SettingsView* settings_;
    PreviewView* preview_;
    TransportBar* transport_;
    QToolButton* overview_;
    QToolButton* export_;
    FormatPicker* format_;
    QPointer<ExportSheet> exportSheet_;
    QPointer<StyleManagerSheet> styleSheet_;
};

} // namespace kelvaron
