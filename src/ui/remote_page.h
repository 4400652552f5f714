#pragma once
// The remote-screen page: the LAN viewer's switch, its address with copy and open buttons, the number
// of connected viewers, and how a television or phone joins.
#include "config/settings.h"
#include "remote/remote_server.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tirven::ui {

class Toggle;

struct RemotePageDeps {
    remote::RemoteServer& server;
    config::Settings s;  // remote.enabled is read and written here
    std::function<void()> save_settings;
    std::function<void(const QUrl&)> open_url;  // the system's web browser
};

class RemotePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int REFRESH_MS = 1500;

    explicit RemotePage(RemotePageDeps deps);

    Toggle* t_remote;
    QLabel* r_addr;
    QPushButton* r_copy;
    QPushButton* r_open;
    QLabel* r_clients;
    QTimer* r_timer;  // refreshes the page for the program's whole life

    // Shows the switch on without running its handler (console mode started the server itself).
    void show_switched_on();
    // Why the server, switched on in the settings, did not start with the program: shown under the
    // address while the switch stays on and the server off.
    void show_start_error(const QString& reason);

public slots:
    // The texts and buttons from the server's state.
    void refresh();

private slots:
    void on_remote(bool on);
    void copy_address();
    void open_address();

private:
    RemotePageDeps deps_;
    QString start_error_;
};

// The help card's text, with the viewer's `port` in the firewall step.
QString remote_help_text(int port);

}  // namespace tirven::ui
