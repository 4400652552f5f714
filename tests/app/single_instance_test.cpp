/*
 * Checks the local socket channel by which a second start finds the first, brings its window
 * forward, or takes over after a relaunch. already_running() either reports a running instance or
 * hands back a listening server, which the tests then connect to, pass to bring_front() or give up
 * through relaunch(). Server and test share one thread, so pump_until() has to keep events flowing
 * while a test waits. Each test works in its own temporary folder, so their channels don't meet.
 */
#include "app/single_instance.h"
#include "app/relaunch.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <functional>

using tirven::testing::TempDir;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Handles events until `done` holds or 20 s have passed; returns `done()`.
bool pump_until(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) {
        // Returns at once when nothing is pending; the short sleep below keeps the wait from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

}  // namespace

TEST(SingleInstance, SecondStartSendsShowAndExitsZero) {
    TempDir dir;
    const auto runtime = dir / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // The child process gets the same folder below; with another one it would look for a different
    // channel and find no first instance.
    qputenv("XDG_RUNTIME_DIR", runtime.c_str());
    const QString path = tirven::app::channel_path(q(dir / "fallback"));
    EXPECT_EQ(path, q(runtime / "Tirven-tek"));

    auto first = tirven::app::already_running(*qApp, path);
    ASSERT_FALSE(first.running);
    ASSERT_TRUE(first.server && first.server->isListening());

    QByteArray received;  // read as it comes: the second start may write a while after it connected
    QObject::connect(first.server, &QLocalServer::newConnection, [&] {
        QLocalSocket* conn = first.server->nextPendingConnection();
        ASSERT_TRUE(conn);
        QObject::connect(conn, &QLocalSocket::readyRead, [&received, conn] { received += conn->readAll(); });
        // Bytes that arrived before readyRead was connected would raise no further signal by
        // themselves, so they are fetched here.
        received += conn->readAll();
    });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Puts the child's log under the temporary folder, where the end of the test reads it.
    env.insert("APPDATA", q(dir / "appdata"));
    env.insert("XDG_RUNTIME_DIR", q(runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(QDir::currentPath() + "/bin/tirven", {});  // tests run in the build folder
    ASSERT_TRUE(second.waitForStarted(5000));
    // A blocking waitForFinished() would stop this thread's event loop, and the first instance
    // could not take the connection meanwhile.
    ASSERT_TRUE(pump_until([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The bytes may be handled only after the child has exited. The result is not checked here,
    // since the comparison below fails on a timeout and shows what came.
    pump_until([&] { return received.size() >= 4; });
    EXPECT_EQ(received, "show");
    const std::string log = tirven::testing::read_file(dir / "appdata" / "Tirven" / "app.log");
    EXPECT_NE(log.find("INFO main: zaten açık, öne getirildi"), std::string::npos) << log;
}

TEST(SingleInstance, BringFrontShowsTheWindowAndClosesTheConnection) {
    TempDir dir;
    const QString path = q(dir / "Tirven-tek");
    auto first = tirven::app::already_running(*qApp, path);
    ASSERT_FALSE(first.running);
    QWidget window;
    QObject::connect(first.server, &QLocalServer::newConnection, [&] { tirven::app::bring_front(first.server, &window); });
    QLocalSocket client;
    client.connectToServer(path);
    // Connecting needs no event handling on the server side: the listening socket queues the
    // client until pump_until() runs and newConnection fires.
    ASSERT_TRUE(client.waitForConnected(20000));
    client.write("show");
    client.flush();
    // The client never disconnects by itself, so reaching this state shows that the other end
    // closed the connection.
    EXPECT_TRUE(pump_until([&] { return client.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(window.isVisible());
}

TEST(SingleInstance, NoRunningInstanceListensOnAStaleName) {
    TempDir dir;
    const QString path = q(dir / "Tirven-tek");
    tirven::testing::write_file(dir / "Tirven-tek", "");  // left over from a crashed run
    auto first = tirven::app::already_running(*qApp, path);
    EXPECT_FALSE(first.running);
    EXPECT_TRUE(first.server->isListening());
    // Asking again under the same name shows that the server can be reached there, not just that
    // it claims to listen.
    auto second = tirven::app::already_running(*qApp, path);
    EXPECT_TRUE(second.running);
}

TEST(Relaunch, TheChannelIsFreedFirstAndAFailedStartIsLogged) {
    TempDir dir;
    const QString path = q(dir / "Tirven-tek");
    auto first = tirven::app::already_running(*qApp, path);
    ASSERT_FALSE(first.running);
    tirven::testing::LogCapture log;
    // Nothing exists at "yok", so the start must fail; the channel is expected to be gone even
    // then.
    EXPECT_FALSE(tirven::app::relaunch(first.server, q(dir / "yok"), q(dir.path())));
    EXPECT_FALSE(first.server->isListening());
    EXPECT_FALSE(std::filesystem::exists(dir / "Tirven-tek"));
    EXPECT_TRUE(log.contains("ERROR main: program yeniden başlatılamadı: " + (dir / "yok").string()));
    // The next start finds no instance and takes the channel.
    auto next = tirven::app::already_running(*qApp, path);
    EXPECT_FALSE(next.running);
    EXPECT_TRUE(next.server->isListening());
}

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // The tests need the application object for `qApp` and for the QWidget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
