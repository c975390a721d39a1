// Entry of the application-model tests: one QCoreApplication for the whole run (timers, queued calls
// and QSettings need it), with the configuration and data folders in a fresh temporary folder so no
// test ever reads or writes the user's own settings or fonts, and the bundled fonts registered as the
// program registers them.
#include "render/fonts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int runTestChild(const QString& mode); // child_modes.cpp

int main(int argc, char** argv) {
    // A child process of a test (killed during saves, or quitting during an export): it runs in the
    // folders of its parent.
    if (qEnvironmentVariableIsSet("KELVARON_APP_TEST_CHILD")) {
        kelvaron::Fonts::registerBundled();
        QCoreApplication app(argc, argv);
        return runTestChild(qEnvironmentVariable("KELVARON_APP_TEST_CHILD"));
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    kelvaron::Fonts::registerBundled();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
