#pragma once
// Keeps every window of the main window out of the screen captures from its first map: the main
// window itself, its dialogs and pop-ups (QDialog, QMessageBox, QColorDialog, QFileDialog, menus,
// combo-box lists) and the top-level windows it owns (overlays, popup layer, picker, dragger,
// in-game panel). Installed on the application, it sees each window's show before the map.
#include <QObject>

#include <vector>

class QWidget;

namespace tirven::platform {
class Platform;
}

namespace tirven::ui {

class CaptureExclusionFilter : public QObject {
public:
    // `roots` are the main window and the windows it owns; parented to the first of them.
    CaptureExclusionFilter(std::vector<QWidget*> roots, platform::Platform& platform);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ours(const QWidget* window) const;

    std::vector<QWidget*> roots_;
    platform::Platform& platform_;
};

}  // namespace tirven::ui
