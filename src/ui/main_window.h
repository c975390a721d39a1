// MainWindow: the one window of the program: its title follows the open chart kind, its menu bar holds
// every command (export, the start page, the chart kinds, the format, the style templates, playback,
// the about dialog), and its content is the start page or the editor.
#pragma once

#include "model/chart_config.h"

#include <QMainWindow>
#include <QPointer>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;

namespace kelvaron {

class AboutDialog;
class AppModel;
class ContentView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    // "Kelvaron — Tortendiagramm · Version 1.0": the program name, then the subtitle (the open kind's
    // title and the version label, or the version label alone on the start page).
    static QString title(const QString& name, std::optional<ChartKind> screen, const QString& versionLabel);
    // The program name and version label of the information file, with their fallbacks.
    static QString appName();
    static QString versionLabel();

    ContentView* content() const { return content_; }

    // The menu commands, for the shortcuts' owners and the tests.
    QAction* exportAction() const { return export_; }
    QAction* overviewAction() const { return overview_; }
    QAction* kindAction(ChartKind kind) const { return kinds_[int(kind)]; }
    QAction* formatAction(CanvasFormat format) const { return formats_[int(format)]; }
    QAction* saveLookAction() const { return saveLook_; }
    QAction* importStylesAction() const { return importStyles_; }
    QAction* manageStylesAction() const { return manageStyles_; }
    // One item per style template, in list order.
    const std::vector<QAction*>& styleActions() const { return styleItems_; }
    QAction* playPauseAction() const { return playPause_; }
    QAction* restartAction() const { return restart_; }
    QAction* aboutAction() const { return about_; }
    QMenu* stylesMenu() const { return stylesMenu_; }
    // The line that says what the settings stores could not do; null until there was something to say.
    QLabel* storeMessageLine() const { return storeMessage_; }

    // Opens the about dialog (one at a time) and returns at once.
    void showAbout();

private:
    void buildMenus();
    void showTitle();
    void showEnabled();
    void showFormat();
    void rebuildStyleItems();
    void showStoreMessage();

    AppModel& model_;
    ContentView* content_;
    QAction* export_ = nullptr;
    QAction* overview_ = nullptr;
    QAction* kinds_[6] = {};
    QAction* formats_[2] = {};
    QActionGroup* formatGroup_ = nullptr;
    QAction* saveLook_ = nullptr;
    QAction* importStyles_ = nullptr;
    QAction* manageStyles_ = nullptr;
    QAction* styleSeparator_ = nullptr;
    std::vector<QAction*> styleItems_;
    QAction* playPause_ = nullptr;
    QAction* restart_ = nullptr;
    QAction* about_ = nullptr;
    QMenu* stylesMenu_ = nullptr;
    QPointer<AboutDialog> aboutDialog_;
    QLabel* storeMessage_ = nullptr; // made with the first message
};

} // namespace kelvaron
