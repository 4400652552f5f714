/*
 * Frees the single-instance channel, then starts the program detached and logs the outcome.
 */
#include "app/relaunch.h"

#include "config/log.h"

#include <QLocalServer>
#include <QProcess>

namespace tirven::app {

bool relaunch(QLocalServer* channel, const QString& program, const QString& root) {
    // Must come before the start, or the new process could still connect here. The channel stays
    // closed even if the start fails.
    if (channel) channel->close();  // also removes the socket file
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, root, &pid)) {
        log::get("main").error(QStringLiteral("program yeniden başlatılamadı: %1").arg(program));
        return false;
    }
    log::get("main").info(QStringLiteral("program yeniden başlatıldı (süreç %1)").arg(pid));
    return true;
}

}  // namespace tirven::app
