// Showing a file in the file manager: the freedesktop call on a private session bus with a stand-in
// file manager, and the folder fallback when the bus has no file manager or there is no bus at all.
#include "ui/file_manager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// What the stand-in file manager was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) { shown += uris; }
};

// Receives what the desktop's default handler would open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Runs the event loop until `done` holds or a generous bound passes (a bound, not a timing check).
template <typename F> [[nodiscard]] bool waitFor(F done) {
    return QTest::qWaitFor(done, 30000);
}

// A dbus-daemon of our own, so the test never reaches a real desktop session.
class PrivateBus {
public:
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(30000)) return;
        QDeadlineTimer deadline(30000);
        while (!daemon_.canReadLine() && !deadline.hasExpired()) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus("fm-server");
        QDBusConnection::disconnectFromBus("fm-client");
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool ok() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QString address_;
};

class RevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDesktopServices::setUrlHandler("file", &sink, "open");
        file = dir.filePath("Kelvaron_Torte_1080p25_ProRes422HQ.mov");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    QTemporaryDir dir;
    QString file;
    UrlSink sink;
    QObject context;
};

TEST_F(RevealTest, FileManagerOnTheBusShowsTheFileSelected) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    QDBusConnection server = bus.connect("fm-server");
    FakeFileManager manager;
    ASSERT_TRUE(server.registerObject("/org/freedesktop/FileManager1", &manager,
                                      QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));

    revealInFileManager(file, &context, bus.connect("fm-client"));
    ASSERT_TRUE(waitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.opened.isEmpty());
}

TEST_F(RevealTest, WithoutFileManagerTheFolderOpens) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    revealInFileManager(file, &context, bus.connect("fm-client"));
    ASSERT_TRUE(waitFor([&] { return !sink.opened.isEmpty(); }));
    EXPECT_EQ(sink.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
}

TEST_F(RevealTest, WithoutBusTheFolderOpensAtOnce) {
    const QDBusConnection none("kelvaron-no-such-connection");
    ASSERT_FALSE(none.isConnected());
    revealInFileManager(file, &context, none);
    EXPECT_EQ(sink.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
}

TEST_F(RevealTest, WithNoWayToShowTheFolderTheCallerHears) {
    QDesktopServices::unsetUrlHandler("file"); // the offscreen platform has no other way
    const QDBusConnection none("kelvaron-no-such-connection");
    int told = 0;
    revealInFileManager(file, &context, none, [&] { ++told; });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(sink.opened.isEmpty());
}

} // namespace
} // namespace kelvaron

#include "file_manager_test.moc"
