// AboutDialog: name, version label, build number and credits of the program.
#include "ui/about_dialog.h"

#include "app/app_info.h"
#include "ui/main_window.h"
#include "ui/theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvaron {

// Stacks the program's name, version, build number and credits in one centred column above an OK
// button that closes the dialog through accept. The constructor takes the name and version from
// MainWindow and the other two lines from buildText and credits, which are static and so can be
// called without a dialog. The widgets are children of the dialog and are deleted with it.
QString AboutDialog::buildText() {
    const auto build = AppInfo::info("CFBundleVersion");
    return QStringLiteral("Build ") + (build ? QString::fromStdString(*build) : QStringLiteral("1"));
}

QString AboutDialog::credits() {
    return QStringLiteral("Animierte Torten-, Ring-, Balken-, Säulen-, Linien- und Flächendiagramme für "
                          "Resolve, Premiere und Standalone-Clips.");
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Über ") + MainWindow::appName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 16);
    layout->setSpacing(6);

    auto* name = new QLabel(MainWindow::appName(), this);
    QFont nameFont = Theme::font(Theme::TextStyle::title3, font());
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    auto* version = new QLabel(MainWindow::versionLabel(), this);
    auto* build = new QLabel(buildText(), this);
    Theme::makeSecondary(*build);
    auto* about = new QLabel(credits(), this);
    about->setWordWrap(true);
    about->setFont(Theme::font(Theme::TextStyle::callout, font()));
    Theme::makeSecondary(*about);
    // The order in this list is the order from top to bottom.
    for (QLabel* l : {name, version, build, about}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }
    layout->addSpacing(10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // With side margins of 28 the fixed width leaves 304 pixels for text, so longer credits wrap
    // and add height instead of width.
    setFixedWidth(360);
}

} // namespace kelvaron
