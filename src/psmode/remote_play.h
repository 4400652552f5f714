#pragma once
// The remote-play client's window, the subtitle strip inside it and the QR matrix of the viewer address.
// Rectangles are in physical screen pixels, the space of capture rectangles.
#include <QRect>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "platform/top_level_windows.h"

namespace tirven::psmode {

// Title fragments of remote-play client windows, matched case-insensitively, in this order.
inline constexpr std::array<const char*, 4> TITLES = {"PS Remote Play", "PXPlay", "PSPlay", "chiaki"};

struct RemotePlayWindow {
    QString title;
    QRect client;  // the client area
    bool operator==(const RemotePlayWindow&) const = default;
};

// The first of `windows` (topmost first) whose title holds a fragment of TITLES and whose client area is
// larger than 200 x 150; web browsers are passed over, since the client's download page carries its name.
std::optional<RemotePlayWindow> pick_remote_play(const std::vector<platform::TopLevelWindow>& windows);

// pick_remote_play over the desktop's windows, read afresh at every call.
std::optional<RemotePlayWindow> find_remote_play();

// The strip of a centred 16:9 picture in `client` where subtitles appear: from 8 % to 92 % of its width,
// 68 % to 95 % of its height (sizes truncated toward zero).
QRect subtitle_strip(const QRect& client);

// The modules of a regular QR code of `text` at error-correction level M, rows top to bottom, true for
// dark; square and without the quiet zone. Throws std::runtime_error when the text does not fit.
std::vector<std::vector<bool>> qr_matrix(const QString& text);

}  // namespace tirven::psmode
