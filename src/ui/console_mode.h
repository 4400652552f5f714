#pragma once
// Console mode: the remote-play window's subtitle strip becomes the capture strip, the LAN viewer goes
// on, the run restarts on the strip, and every 1500 ms the strip follows the window.
#include "config/settings.h"
#include "psmode/remote_play.h"
#include "psmode/screen_ratio.h"
#include "remote/remote_server.h"

#include <QObject>
#include <QRect>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace tirven::ui {

class RemotePage;

// Where the remote-play client comes from on Debian, and the help box's button that opens it.
inline constexpr const char* CLIENT_DOWNLOAD_URL = "https://packages.debian.org/bookworm/chiaki";
inline constexpr const char* CLIENT_BUTTON = "Chiaki sayfasını aç";

struct ConsoleModeDeps {
    // What console mode needs of the run control.
    struct Run {
        std::function<bool()> running;
        std::function<void()> start;  // a run on the settings' strip
        std::function<void()> stop;   // ends the run and stops the follow timer
    };

    std::function<std::optional<psmode::RemotePlayWindow>()> find_window = psmode::find_remote_play;
    std::function<std::vector<psmode::ScreenInfo>()> screens = psmode::app_screens;
    std::function<psmode::ScreenInfo()> primary = psmode::primary_screen;
    std::function<bool()> models_ready;
    Run run;
    remote::RemoteServer* server = nullptr;
    RemotePage* page = nullptr;
    config::Settings s{config::Json::object()};  // the window's document; no file is read for the default
    std::function<void()> save_settings;
    std::function<void()> update_area_lbl;
    std::function<void(const QUrl&)> open_url;
    // The modal windows: the help box (true when CLIENT_BUTTON closed it), the warning box and
    // the console-mode dialog with the viewer address.
    std::function<bool(QWidget* parent)> ask_help = show_help_box;
    std::function<void(QWidget* parent, const QString& text)> warn = show_warning;
    std::function<void(QWidget* parent, const QString& url)> show_dialog = show_ps_dialog;

    static bool show_help_box(QWidget* parent);
    static void show_warning(QWidget* parent, const QString& text);
    static void show_ps_dialog(QWidget* parent, const QString& url);
};

// The strip's texts as a list, "[153, 734, 1612, 291]".
QString strip_list(const QRect& strip);

class ConsoleMode : public QObject {
    Q_OBJECT
public:
    // `follow_timer` is the window's 1500 ms timer; its ticks run follow().
    ConsoleMode(ConsoleModeDeps deps, QWidget* window, QTimer* follow_timer);

    // The client area as console mode last saw it; none until it first found the window.
    std::optional<QRect> client() const { return client_; }

public slots:
    // The console-mode button: find the window, take its strip, switch the viewer on, restart the run,
    // follow, and show the dialog.
    void activate();
    // A follow tick: a moved or resized window moves the strip and restarts the run.
    void follow();

private:
    // Writes rect and rect_logical for the strip of `client`; returns the strip.
    QRect take_strip(const QRect& client);
    void start_viewer();

    ConsoleModeDeps deps_;
    QWidget* window_;
    QTimer* timer_;
    std::optional<QRect> client_;
};

}  // namespace tirven::ui
