#pragma once
// What the acceptance test needs of the X display, from outside the program: the window
// manager's window list, names and geometry, the active window, close and activate requests,
// screen pictures and the text the real OCR reads on them.
#include "engine/frame.h"
#include "engine/ocr_engine.h"

#include <xcb/xcb.h>

#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace tirven::acceptance {

struct ClientWindow {
    xcb_window_t id = 0;
    std::string name;
    QRect frame;  // the window on the root, in root coordinates
    bool viewable = false;
};

class Desktop {
public:
    Desktop();  // on $DISPLAY
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The window manager's managed windows (_NET_CLIENT_LIST).
    std::vector<ClientWindow> clients();
    std::optional<ClientWindow> client_named(const std::string& name, int min_width = 0);
    xcb_window_t active();
    // Asks the window manager to activate (raise and focus) `w`, as a taskbar does.
    void activate(xcb_window_t w);
    // Asks `w` to close, as the window manager's close button does.
    void close(xcb_window_t w);
    // True while a compositing manager owns the screen's selection.
    bool compositing();

    // Pixels of the root window.
    engine::BgrFrame grab(const QRect& r);
    void save(const QRect& r, const std::string& png_path);

private:
    xcb_atom_t atom(const char* name);
    xcb_connection_t* c_;
    xcb_window_t root_;
    int width_, height_;
};

// A line that the OCR read on the screen: its text and where it is.
struct ReadLine {
    QString text;
    QRect box;
};

// The real OCR over a part of the screen, lines top to bottom.
std::vector<ReadLine> read_screen(engine::OcrEngine& ocr, Desktop& d, const QRect& r);

// Lower case without Turkish letters, accents, spaces or punctuation, so that what the OCR
// reads compares with what was drawn.
QString fold(const QString& s);
// 1 - edit distance / length of the longer text, on folded texts.
double similarity(const QString& a, const QString& b);

}  // namespace tirven::acceptance
