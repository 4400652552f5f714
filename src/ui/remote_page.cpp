/*
 * Runs the page that switches the remote viewer's server on and off and shows its address and
 * connected devices. The switch goes through on_remote, which stores the choice before it starts
 * or stops the server. What the labels and buttons show is polled: refresh reads the server on
 * every timer tick and also after a switch or a reported start error. start_error_ carries the
 * reason of a failed start from show_start_error into each later refresh.
 */
#include "ui/remote_page.h"

#include "ui/card.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/toggle.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tirven::ui {

QString remote_help_text(int port) {
    // Debian opens no firewall by itself; where the user runs one, the viewer's port needs a rule.
    return QStringLiteral(
               "1. Anahtarı aç. Bilgisayarda bir güvenlik duvarı (ör. ufw) açıksa yerel ağdan %1 numaralı "
               "TCP bağlantı noktasına izin ver.\n\n"
               "2. TV, telefon ya da tabletin bilgisayarla aynı Wi-Fi'de olsun.\n\n"
               "3. O cihazın tarayıcısında soldaki adresi aç. Ekrana dokununca tam ekran olur.\n\n"
               "Uygulama kurmak gerekmez: tarayıcısı olan her cihaz çalışır (Android TV, Samsung/LG akıllı "
               "TV, iPhone, iPad, ikinci bilgisayar). Konsolda Remote Play ile oynarken çeviriyi TV'de "
               "görmek için ideal.\n\n"
               "Veriler yalnızca evindeki ağda kalır, internete çıkmaz.")
        .arg(port);
}

RemotePage::RemotePage(RemotePageDeps deps) : deps_(std::move(deps)) {
    // The cards scroll where the window is too low for the help text.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    style_page_scroll(scroll);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollInner"));
    auto* lay = new QHBoxLayout(inner);
    lay->setContentsMargins(0, 0, 16, 0);
    lay->setSpacing(16);

    auto* connection = new Card(QStringLiteral("Bağlantı"));
    auto* switch_row = new QHBoxLayout;
    switch_row->addWidget(label(QStringLiteral("Uzak ekranı aç")));
    switch_row->addStretch(1);
    // The stored state goes in through the constructor, before toggled is connected below, so
    // building the page neither saves nor starts anything.
    t_remote = new Toggle(deps_.s.section("remote").get_bool("enabled"));
    switch_row->addWidget(t_remote);
    connection->lay()->addLayout(switch_row);
    r_addr = label(QStringLiteral("Kapalı"), names::BIG, false, Qt::PlainText);
    r_addr->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connection->lay()->addWidget(r_addr);
    auto* buttons = new QHBoxLayout;
    r_copy = new QPushButton(QStringLiteral("Adresi kopyala"));
    r_open = new QPushButton(QStringLiteral("Bu bilgisayarda aç"));
    buttons->addWidget(r_copy);
    buttons->addWidget(r_open);
    buttons->addStretch(1);
    connection->lay()->addLayout(buttons);
    r_clients = label({}, names::MUTED, false, Qt::PlainText);
    connection->lay()->addWidget(r_clients);
    connection->lay()->addStretch(1);

    auto* help = new Card(QStringLiteral("Nasıl kullanılır"));
    // The port is read once here; the help text does not follow a later change.
    help->lay()->addWidget(label(remote_help_text(deps_.server.port()), names::MUTED, true, Qt::PlainText));
    help->lay()->addStretch(1);

    lay->addWidget(connection, 1);
    lay->addWidget(help, 1);
    scroll->setWidget(inner);
    page->addWidget(scroll);

    connect(t_remote, &Toggle::toggled, this, &RemotePage::on_remote);
    connect(r_copy, &QPushButton::clicked, this, &RemotePage::copy_address);
    connect(r_open, &QPushButton::clicked, this, &RemotePage::open_address);
    r_timer = new QTimer(this);
    r_timer->setInterval(REFRESH_MS);
    connect(r_timer, &QTimer::timeout, this, &RemotePage::refresh);
    r_timer->start();
}

void RemotePage::refresh() {
    const bool on = deps_.server.running();
    r_addr->setText(on ? deps_.server.address() : QStringLiteral("Kapalı"));
    r_copy->setEnabled(on);
    r_open->setEnabled(on);
    const int n = deps_.server.client_count();
    // The reason shows only while the switch is on and the server is not running; the kept text
    // survives the timer's ticks this way, where a text set once would be overwritten.
    if (!on && t_remote->isChecked() && !start_error_.isEmpty())
        r_clients->setText(QStringLiteral("Sunucu başlatılamadı: ") + start_error_);
    else if (!on)
        r_clients->clear();
    else
        r_clients->setText(n > 0 ? QStringLiteral("Bağlı cihaz: %1").arg(n) : QStringLiteral("Henüz bağlı cihaz yok"));
}

void RemotePage::show_switched_on() {
    // With the signal blocked, on_remote does not run, so the switch moves without saving or
    // starting the server.
    const QSignalBlocker quiet(t_remote);
    t_remote->setChecked(true);
}

void RemotePage::show_start_error(const QString& reason) {
    start_error_ = reason;
    refresh();
}

void RemotePage::on_remote(bool on) {
    start_error_.clear();  // the switch's own start says what it meets
    deps_.s.section("remote").set("enabled", on);
    deps_.save_settings();
    // This branch also serves the nested call made after a failed start, which stores the setting
    // as off again.
    if (!on) {
        deps_.server.stop();
        refresh();
        return;
    }
    try {
        deps_.server.start();
    } catch (const remote::StartError& e) {
        t_remote->setChecked(false);  // runs this handler again with off
        // Set after the switch is turned back, because the nested run ends in refresh, which
        // clears this label while the server is off.
        r_clients->setText(QStringLiteral("Sunucu başlatılamadı: ") + QString::fromStdString(e.what()));
        return;
    }
    refresh();
}

void RemotePage::copy_address() {
    // The address is asked for at the click, so the copy matches the server's present one.
    QGuiApplication::clipboard()->setText(deps_.server.address());
}

void RemotePage::open_address() {
    deps_.open_url(QUrl(deps_.server.address()));
}

}  // namespace tirven::ui
