/*
 * Keeps the program to one instance per user through a local socket. A second start connects to
 * the path from channel_path, sends a request and learns that it should give way; the first one
 * listens there and answers requests through bring_front.
 */
#include "app/single_instance.h"

#include "config/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace tirven::app {
namespace {

// The folder must be ours and closed to reading and writing by others: mode 0700 passes, 0755
// fails on its group read bit. An unset variable gives an empty path and fails too.
bool private_folder(const QString& dir) {
    const QFileInfo info(dir);
    return !dir.isEmpty() && info.isDir() && info.ownerId() == ::getuid() &&
           !(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

}  // namespace

QString channel_path(const QString& fallback_dir) {
    const QString name = QString::fromLatin1(config::APP_ID) + QStringLiteral("-tek");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = private_folder(runtime) ? runtime : fallback_dir;
    return QDir(dir).filePath(name);
}

InstanceCheck already_running(QCoreApplication& app, const QString& path) {
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(300)) {
            socket.write("show");
            socket.flush();
            socket.waitForBytesWritten(300);
            return {true, nullptr};
        }
    }
    // Nobody answered, so a socket file still there is a leftover of a crashed run; it would make
    // listen fail.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(&app);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->listen(path);
    return {false, server};
}

void bring_front(QLocalServer* server, QWidget* w) {
    // Without a pending connection the window is still brought forward.
    if (QLocalSocket* conn = server->nextPendingConnection()) {
        conn->readAll();
        // Each request is one connection; close it once read.
        conn->disconnectFromServer();
        conn->deleteLater();
    }
    w->showNormal();
    w->raise();
    w->activateWindow();
}

}  // namespace tirven::app
