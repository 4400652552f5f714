#pragma once
// One running instance per user: a second start asks the first to come to the front.
#include <QString>

class QCoreApplication;
class QLocalServer;
class QWidget;

namespace tirven::app {

// The channel's socket: "<APP_ID>-tek" in the user's runtime folder (user-only), else in `fallback_dir`.
QString channel_path(const QString& fallback_dir);

struct InstanceCheck {
    bool running = false;
    QLocalServer* server = nullptr;  // owned by the application; null when `running`
};

// Connects to a running instance (300 ms) and sends "show"; otherwise listens on the channel.
InstanceCheck already_running(QCoreApplication& app, const QString& path);

// Reads a pending "show" request and brings `w` to the front.
void bring_front(QLocalServer* server, QWidget* w);

}  // namespace tirven::app
