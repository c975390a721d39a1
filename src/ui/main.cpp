// The program's entry: registers the fonts, runs a batch mode when the command line asks for one,
// and otherwise opens the application window.
#include "app/app_model.h"
#include "app/batch_modes.h"
#include "app/quit_on_signals.h"
#include "ui/display_check.h"
#include "ui/main_window.h"
#include "ui/snapshot.h"
#include "ui/theme.h"
#include "ui/widget_map.h"

#include <QApplication>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    using namespace kelvaron;
    // Fonts first, so that batch output uses the same fonts as the window.
    AppModel::registerFonts();
    if (std::optional<int> status = BatchModes::run(argc, argv)) return *status;

    // Qt aborts the process when it reaches no display; say so in German instead.
    if (!DisplayCheck::hasDisplay(DisplayCheck::current())) {
        std::fwrite(DisplayCheck::kNoDisplayMessage.data(), 1, DisplayCheck::kNoDisplayMessage.size(),
                    stderr);
        return 1;
    }
    std::optional<QApplication> app;
    {
        // The same for a display that is named but cannot be opened.
        DisplayCheck::FatalGuard guard;
        app.emplace(argc, argv);
    }

    // A logout or Ctrl+C quits as "Beenden" does: the last edit is saved, an export is cancelled.
    QuitOnSignals quitOnSignals([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    Theme::install(*app);
    AppModel model(QApplication::arguments());
    MainWindow window(model);
    window.show();
    Snapshot::scheduleIfRequested(QApplication::arguments());
    WidgetMap::scheduleIfRequested();
    return app->exec();
}
