/*
 * Finds a remote-play client among the desktop's top-level windows, works out where subtitles lie
 * in its picture, and turns a text into QR modules. find_remote_play hands a fresh window list to
 * pick_remote_play, and the client rectangle that comes back is in the form subtitle_strip takes.
 * qr_matrix is independent of both. Nothing is kept between calls.
 */
#include "psmode/remote_play.h"

#include <qrencode.h>

#include <QStringList>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace tirven::psmode {
namespace {

// WM_CLASS names (lower case) of web browsers on Debian.
const QStringList BROWSERS = {"firefox",          "firefox-esr",   "navigator",          "librewolf",      "chromium",
                              "chromium-browser", "google-chrome", "brave-browser",      "microsoft-edge", "opera",
                              "vivaldi-stable",   "epiphany",      "org.gnome.epiphany", "falkon",         "konqueror",
                              "midori",           "qutebrowser"};

// A match in either half of WM_CLASS is enough. Both are lowered because the list is in lower
// case.
bool is_browser(const platform::TopLevelWindow& w) {
    return BROWSERS.contains(w.wm_class.toLower()) || BROWSERS.contains(w.instance.toLower());
}

bool has_client_title(const QString& title) {
    const QString lower = title.toLower();
    for (const char* fragment : TITLES)
        if (lower.contains(QString::fromUtf8(fragment).toLower())) return true;
    return false;
}

}  // namespace

std::optional<RemotePlayWindow> pick_remote_play(const std::vector<platform::TopLevelWindow>& windows) {
    for (const auto& w : windows) {
        // A window that fails a test is skipped and the search goes on, so a small window with a
        // matching title does not hide a larger one beneath it.
        if (w.title.isEmpty() || !has_client_title(w.title) || is_browser(w)) continue;
        if (w.client.width() > 200 && w.client.height() > 150) return RemotePlayWindow{w.title, w.client};
    }
    return std::nullopt;
}

std::optional<RemotePlayWindow> find_remote_play() {
    return pick_remote_play(platform::top_level_windows());
}

// A client of 1920 x 1200 at 0,0 holds a picture 1080 high with bars of 60, so the strip starts at
// 153,794 and measures 1612 x 291.
QRect subtitle_strip(const QRect& client) {
    const int x = client.x(), y = client.y(), w = client.width(), h = client.height();
    int vw = w, vh = h;
    if (w * 9.0 / 16.0 <= h) vh = static_cast<int>(w * 9.0 / 16.0);
    else
        vw = static_cast<int>(h * 16.0 / 9.0);
    // Floor division, as the bars may be odd.
    const int vx = x + static_cast<int>(std::floor((w - vw) / 2.0));
    const int vy = y + static_cast<int>(std::floor((h - vh) / 2.0));
    return QRect(vx + static_cast<int>(vw * 0.08), vy + static_cast<int>(vh * 0.68), static_cast<int>(vw * 0.84),
                 static_cast<int>(vh * 0.27));
}

std::vector<std::vector<bool>> qr_matrix(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits, and the final 1 keeps upper
    // and lower case apart.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                         &QRcode_free);
    if (!code) throw std::runtime_error(std::string("QR kodu oluşturulamadı: ") + std::strerror(errno));
    const int n = code->width;
    std::vector<std::vector<bool>> rows(n, std::vector<bool>(n));
    // Each module is one byte whose lowest bit is the colour; the other bits describe the module's
    // role and are masked off.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) rows[r][c] = (code->data[r * n + c] & 1) != 0;
    return rows;
}

}  // namespace tirven::psmode
