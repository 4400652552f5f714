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
#include <QWidget>

using tirven::testing::TempDir;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace

TEST(SingleInstance, SecondStartSendsShowAndExitsZero) {
    TempDir dir;
    const auto runtime = dir / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.c_str());
    const QString path = tirven::app::channel_path(q(dir / "fallback"));
    EXPECT_EQ(path, q(runtime / "Tirven-tek"));

    auto first = tirven::app::already_running(*qApp, path);
    ASSERT_FALSE(first.running);
    ASSERT_TRUE(first.server && first.server->isListening());

    QByteArray received;
    QObject::connect(first.server, &QLocalServer::newConnection, [&] {
        QLocalSocket* conn = first.server->nextPendingConnection();
        ASSERT_TRUE(conn);
        conn->waitForReadyRead(1000);
        received += conn->readAll();
        conn->disconnectFromServer();
    });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", q(dir / "appdata"));
    env.insert("XDG_RUNTIME_DIR", q(runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(QDir::currentPath() + "/bin/tirven", {});  // tests run in the build folder
    ASSERT_TRUE(second.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (second.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second.waitForFinished(20);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    for (int i = 0; i < 50 && received.isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
    ASSERT_TRUE(client.waitForConnected(1000));
    client.write("show");
    client.flush();
    for (int i = 0; i < 100 && client.state() != QLocalSocket::UnconnectedState; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        client.waitForDisconnected(10);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
}

TEST(SingleInstance, NoRunningInstanceListensOnAStaleName) {
    TempDir dir;
    const QString path = q(dir / "Tirven-tek");
    tirven::testing::write_file(dir / "Tirven-tek", "");  // left over from a crashed run
    auto first = tirven::app::already_running(*qApp, path);
    EXPECT_FALSE(first.running);
    EXPECT_TRUE(first.server->isListening());
    auto second = tirven::app::already_running(*qApp, path);
    EXPECT_TRUE(second.running);
}

TEST(Relaunch, TheChannelIsFreedFirstAndAFailedStartIsLogged) {
    TempDir dir;
    const QString path = q(dir / "Tirven-tek");
    auto first = tirven::app::already_running(*qApp, path);
    ASSERT_FALSE(first.running);
    tirven::testing::LogCapture log;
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
