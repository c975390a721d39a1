// ContentView: the window's content: the start page while no chart kind is open, else the editor.
#pragma once

#include <QPointer>
#include <QStackedWidget>

namespace kelvaron {

class AppModel;
class EditorView;
class OverviewView;

class ContentView : public QStackedWidget {
    Q_OBJECT
public:
    explicit ContentView(AppModel& model, QWidget* parent = nullptr);

    OverviewView* overview() const { return overview_; }
    // The editor while a chart kind is open, else null (it is made anew for each visit).
    EditorView* editor() const;

private:
    void showScreen();

    AppModel& model_;
    OverviewView* overview_;
    QPointer<EditorView> editor_;
};

} // namespace kelvaron
