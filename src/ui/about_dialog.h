// AboutDialog: the small dialog of the help menu with the program's name, version label, build number
// and a line about what it does.
#pragma once

#include <QDialog>

namespace kelvaron {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // "Build " + the build number of the information file, else "Build 1".
    static QString buildText();
    static QString credits();
};

} // namespace kelvaron
