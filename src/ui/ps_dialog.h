#pragma once
// The console-mode dialog: console mode is on, the line follows the remote-play window, and the viewer
// address as a QR code and as selectable text.
#include <QDialog>
#include <QImage>
#include <vector>

namespace tirven::ui {

inline constexpr int QR_CELL = 7;   // pixels per module
inline constexpr int QR_QUIET = 4;  // modules of white border on every side

// The QR modules drawn QR_CELL pixels each in "#0A1630" on white, with the quiet zone around them.
QImage qr_image(const std::vector<std::vector<bool>>& modules);

class PsDialog : public QDialog {
    Q_OBJECT
public:
    // `url` is the viewer address; throws what encoding it throws.
    explicit PsDialog(const QString& url, QWidget* parent = nullptr);
};

}  // namespace tirven::ui
