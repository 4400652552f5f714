/*
 * Points the capture at the subtitle strip of a remote-play window and keeps it there. activate
 * finds the window, stores the strip, starts the viewer and restarts the run; from then on the
 * timer's ticks call follow, which compares the window's client area with client_ and repeats the
 * strip and run steps when it differs. The settings document links the two halves: take_strip
 * writes the strip there, and a new run reads it.
 */
#include "ui/console_mode.h"

#include "config/log.h"
#include "config/pyfmt.h"
#include "ui/ps_dialog.h"
#include "ui/remote_page.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tirven::ui {
namespace {

const log::Logger& ui_log() {
    return log::get("ui");
}

config::Json as_list(const QRect& r) {
    return config::Json::array({r.x(), r.y(), r.width(), r.height()});
}

}  // namespace

QString strip_list(const QRect& r) {
    return QStringLiteral("[%1, %2, %3, %4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool ConsoleModeDeps::show_help_box(QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("PlayStation modu"));
    box.setText(QStringLiteral("PS Remote Play penceresi bulunamadı."));
    // Sony makes no client for Linux; Debian's is Chiaki.
    box.setInformativeText(
        QStringLiteral("1. PS5'te: Ayarlar → Sistem → Uzaktan Oynatma → Uzaktan Oynatmayı Etkinleştir.\n"
                       "2. Bu bilgisayara ücretsiz Chiaki uygulamasını kur (Debian'da: sudo apt install "
                       "chiaki) ve konsoluna bağlan.\n"
                       "3. Remote Play penceresi açıkken bu düğmeye tekrar bas.\n"
                       "\n"
                       "Oyunu TV'de oynamaya devam edersin; Tirven altyazıyı Remote Play penceresinden okur."));
    QPushButton* download = box.addButton(QString::fromUtf8(CLIENT_BUTTON), QMessageBox::ActionRole);
    box.addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
    box.exec();
    // Closing the box in another way, by its other button or by Escape, gives false.
    return box.clickedButton() == download;
}

void ConsoleModeDeps::show_warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("PlayStation modu"), text);
}

void ConsoleModeDeps::show_ps_dialog(QWidget* parent, const QString& url) {
    PsDialog dialog(url, parent);
    dialog.exec();
}

ConsoleMode::ConsoleMode(ConsoleModeDeps deps, QWidget* window, QTimer* follow_timer)
    : QObject(window), deps_(std::move(deps)), window_(window), timer_(follow_timer) {
    connect(timer_, &QTimer::timeout, this, &ConsoleMode::follow);
}

QRect ConsoleMode::take_strip(const QRect& client) {
    const QRect strip = psmode::subtitle_strip(client);
    const QRect logical = psmode::logical_strip(strip, deps_.screens(), deps_.primary());
    // Both forms are written together, so the settings describe the same strip in either
    // coordinate system.
    deps_.s.top().set("rect", as_list(strip));
    deps_.s.top().set("rect_logical", as_list(logical));
    return strip;
}

void ConsoleMode::start_viewer() {
    if (deps_.server->running()) return;
    try {
        deps_.server->start();
    } catch (const remote::StartError& e) {
        deps_.warn(window_, QStringLiteral("Uzak ekran açılamadı: ") + QString::fromStdString(e.what()));
        // A failed start leaves "enabled" unwritten. activate still goes on, so the run starts
        // without the viewer.
        return;
    }
    deps_.s.section("remote").set("enabled", true);
    deps_.page->show_switched_on();
}

void ConsoleMode::activate() {
    if (!deps_.models_ready()) return;
    const auto found = deps_.find_window();
    if (!found) {
        if (deps_.ask_help(window_)) deps_.open_url(QUrl(QString::fromLatin1(CLIENT_DOWNLOAD_URL)));
        return;
    }
    const QRect strip = take_strip(found->client);
    deps_.update_area_lbl();
    ui_log().info(
        QStringLiteral("PlayStation modu: %1 penceresi, altyazı şeridi %2").arg(pyfmt::repr(found->title), strip_list(strip)));
    start_viewer();
    deps_.page->refresh();
    // Saved once, after the strip and the viewer's setting are both written.
    deps_.save_settings();
    // A run takes its strip when it starts, so one already going is ended first.
    if (deps_.run.running()) deps_.run.stop();
    deps_.run.start();
    // The area that later ticks compare with; set before the timer starts.
    client_ = found->client;
    timer_->start();
    // Last, because the default dialog is modal and holds this call until it is closed.
    deps_.show_dialog(window_, deps_.server->address());
}

void ConsoleMode::follow() {
    // The run may have ended by another path; there is then nothing left to follow.
    if (!deps_.run.running()) {
        timer_->stop();
        return;
    }
    const auto found = deps_.find_window();
    // A window that can't be found keeps the last strip, and the next tick looks again.
    if (!found || found->client == client_) return;
    client_ = found->client;
    const QRect strip = take_strip(found->client);
    ui_log().info(QStringLiteral("Remote Play penceresi değişti, yeni altyazı alanı %1").arg(strip_list(strip)));
    deps_.run.stop();
    deps_.run.start();
    // Run.stop has stopped this timer as well, so following has to be started again.
    timer_->start();
}

}  // namespace tirven::ui
