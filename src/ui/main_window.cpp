// MainWindow: title, menus and content of the program's window.
#include "ui/main_window.h"

#include "app/app_info.h"
#include "app/app_model.h"
#include "ui/about_dialog.h"
#include "ui/content_view.h"
#include "ui/format_picker.h"
#include "ui/input_policy.h"
#include "ui/long_text.h"
#include "ui/style_prompts.h"

#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace kelvaron {

namespace {

// The fallback is used only when the lookup yields nothing; a value that is present but empty is
// shown as it is. Both are read as UTF-8.
QString infoText(const char* key, const char* fallback) {
    const auto value = AppInfo::info(key);
    return value ? QString::fromStdString(*value) : QString::fromUtf8(fallback);
}

// The length is passed along with the data, so the title need not end in a null character.
QString kindTitle(ChartKind kind) {
    const auto& t = words(kind).title;
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

} // namespace

QString MainWindow::appName() {
    return infoText("CFBundleName", "Kelvaron");
}

QString MainWindow::versionLabel() {
    return infoText("KVVersionLabel", "Entwicklungsversion");
}

// Without a screen the kind's part and its dot drop out: the name "Kelvaron" and the label
// "Version 1.0" give "Kelvaron — Version 1.0".
QString MainWindow::title(const QString& name, std::optional<ChartKind> screen, const QString& versionLabel) {
    const QString subtitle =
        screen ? kindTitle(*screen) + QStringLiteral(" · ") + versionLabel : versionLabel;
    return name + QStringLiteral(" — ") + subtitle;
}

// The menus must be built before the show functions run, because these dereference the actions
// without a null check.
MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setObjectName(QStringLiteral("main"));
    content_ = new ContentView(model_, this);
    content_->setMinimumSize(1040, 640);
    setCentralWidget(content_);
    buildMenus();
    // Ctrl+E and the other menu keys work from the text fields too, where a line edit would take them.
    giveMenuShortcutsPriority(this);
    // The default size is that of the content; the menu bar comes on top of it.
    resize(1400, 840 + menuBar()->sizeHint().height());

    // The open screen decides both the subtitle and which commands make sense, so both are
    // refreshed.
    connect(&model_, &AppModel::screenChanged, this, [this] {
        showTitle();
        showEnabled();
    });
    connect(&model_, &AppModel::validationChanged, this, &MainWindow::showEnabled);
    connect(&model_, &AppModel::stylesChanged, this, &MainWindow::rebuildStyleItems);
    connect(&model_, &AppModel::formatChanged, this, &MainWindow::showFormat);
    connect(&model_, &AppModel::storeMessageChanged, this, &MainWindow::showStoreMessage);
    // The signals report only later changes, so the state the model already holds is shown once by
    // hand. rebuildStyleItems() ends in showEnabled(), which therefore needs no call of its own
    // here.
    showStoreMessage();
    showTitle();
    showFormat();
    rebuildStyleItems();
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    export_ =
        file->addAction(QStringLiteral("Video exportieren …"), this, [this] { model_.setShowExport(true); });
    export_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    // Closing the windows, rather than quitting outright, sends each one a close event first.
    QAction* quit = file->addAction(QStringLiteral("Beenden"), qApp, &QApplication::closeAllWindows);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    // The export view is switched off before the screen is cleared; an empty screen stands for the
    // start page.
    overview_ = view->addAction(QStringLiteral("Übersicht"), this, [this] {
        model_.setShowExport(false);
        model_.setScreen(std::nullopt);
    });
    overview_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    // The kind's enum value is the index into kinds_, which has six places: a further kind needs a
    // larger array.
    for (ChartKind kind : allChartKinds)
        kinds_[int(kind)] = view->addAction(kindTitle(kind), this, [this, kind] { model_.open(kind); });
    view->addSeparator();
    QMenu* format = view->addMenu(QStringLiteral("Format"));
    formatGroup_ = new QActionGroup(this);
    formatGroup_->setExclusive(true);
    for (CanvasFormat f : allCanvasFormats) {
        // Choosing an item only tells the model; the check mark is set again from the model
        // through formatChanged and showFormat().
        QAction* a =
            format->addAction(FormatPicker::label(f, false), this, [this, f] { model_.setFormat(f); });
        a->setCheckable(true);
        formatGroup_->addAction(a);
        formats_[int(f)] = a;
    }
    view->addSeparator();

    stylesMenu_ = menuBar()->addMenu(QStringLiteral("&Vorlagen"));
    saveLook_ = stylesMenu_->addAction(QStringLiteral("Look als Vorlage speichern …"), this,
                                       [this] { StylePrompts::saveLook(model_, this); });
    importStyles_ = stylesMenu_->addAction(QStringLiteral("Vorlagen importieren …"), this,
                                           [this] { StylePrompts::importFiles(model_, this); });
    manageStyles_ = stylesMenu_->addAction(QStringLiteral("Vorlagen verwalten …"), this,
                                           [this] { model_.setShowStyles(true); });

    QMenu* playback = menuBar()->addMenu(QStringLiteral("&Wiedergabe"));
    playPause_ =
        playback->addAction(QStringLiteral("Abspielen / Pause"), &model_.playback(), &Playback::togglePlay);
    playPause_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    restart_ = playback->addAction(QStringLiteral("Neu starten"), &model_.playback(), &Playback::restart);
    restart_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    about_ = help->addAction(QStringLiteral("Über ") + appName(), this, &MainWindow::showAbout);
    about_->setMenuRole(QAction::AboutRole);
}

void MainWindow::showAbout() {
    // The dialog deletes itself when closed, which sets the QPointer to null, so the next call
    // makes a new one. While it is still open, the same dialog is brought to the front instead.
    if (!aboutDialog_) {
        aboutDialog_ = new AboutDialog(this);
        aboutDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    aboutDialog_->show();
    aboutDialog_->raise();
    aboutDialog_->activateWindow();
}

void MainWindow::showTitle() {
    setWindowTitle(title(appName(), model_.screen(), versionLabel()));
}

void MainWindow::showEnabled() {
    const bool open = model_.screen().has_value();
    const Validation& v = model_.validation();
    // Export needs an open chart, a parsed configuration and an empty error list: one error
    // disables it even when a parsed value is there.
    export_->setEnabled(open && v.parsed.has_value() && v.errors.empty());
    overview_->setEnabled(open);
    saveLook_->setEnabled(open);
    manageStyles_->setEnabled(open);
    // New actions start out enabled, so this must run after every rebuild of the items.
    for (QAction* a : styleItems_) a->setEnabled(open);
}

void MainWindow::showFormat() {
    // The group is exclusive, so checking this item unchecks the other. setChecked() does not emit
    // triggered, so the model's setFormat() is not called back from here.
    formats_[int(model_.format())]->setChecked(true);
}

// Builds the template part of the menu anew from the model's list. The fixed commands above it
// stay.
void MainWindow::rebuildStyleItems() {
    for (QAction* a : styleItems_) {
        stylesMenu_->removeAction(a);
        delete a;
    }
    // The deleted pointers must be gone before showEnabled() walks the list at the end.
    styleItems_.clear();
    // The separator exists only while there is at least one style, so an empty list leaves no line
    // behind.
    if (styleSeparator_) {
        stylesMenu_->removeAction(styleSeparator_);
        delete styleSeparator_;
        styleSeparator_ = nullptr;
    }
    if (!model_.styles().empty()) {
        styleSeparator_ = stylesMenu_->addSeparator();
        for (const ChartStyle& style : model_.styles()) {
            // The lambda outlives this loop, so it captures a copy of the id and not a reference
            // into the model's list.
            const std::string id = style.id;
            // The style is looked up by id when chosen, so the item applies the style as it is then.
            QAction* a = stylesMenu_->addAction(withoutMnemonics(QString::fromStdString(style.name)), this,
                                                [this, id] {
                                                    // If no style has the id any more, the loop runs out
                                                    // and nothing is applied.
                                                    for (const ChartStyle& s : model_.styles()) {
                                                        if (s.id != id) continue;
                                                        // The copy keeps the argument valid should applying
                                                        // it change the list, and the return keeps the loop
                                                        // from going on over it.
                                                        const ChartStyle chosen = s;
                                                        model_.applyStyle(chosen);
                                                        return;
                                                    }
                                                });
            styleItems_.push_back(a);
        }
    }
    showEnabled();
}

// A message line under the content, there only while the settings cannot be read or written.
void MainWindow::showStoreMessage() {
    const auto& message = model_.storeMessage();
    // Returning here also avoids statusBar(), which would create the bar on its first call.
    if (!message && !storeMessage_) return;
    // The label is made once and kept; later messages only replace its text.
    if (!storeMessage_) {
        storeMessage_ = new QLabel(this);
        storeMessage_->setObjectName(QStringLiteral("storeMessage"));
        storeMessage_->setWordWrap(true);
        storeMessage_->setContentsMargins(10, 4, 10, 4);
        storeMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        statusBar()->addWidget(storeMessage_, 1);
        statusBar()->setSizeGripEnabled(false);
    }
    storeMessage_->setText(message ? QString::fromStdString(*message) : QString());
    // Without a message the whole bar is hidden, so the emptied label takes no height from the
    // content.
    statusBar()->setVisible(message.has_value());
}

} // namespace kelvaron
