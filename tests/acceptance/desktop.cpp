/*
 * Looks at the X display through a connection of its own and asks the window manager for changes
 * by messages to the root window. A query waits for its reply, so it returns the state of that
 * moment. For screen text, grab() copies root pixels into a BGR frame, the OCR reads it and
 * read_screen() shifts the boxes to root coordinates. similarity() compares two texts after fold()
 * has reduced both to plain ASCII.
 */
#include "acceptance/desktop.h"

#include "platform/xcb_reply.h"
#include "support/openbox_session.h"
#include "support/x11_queries.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tirven::acceptance {

using platform::reply;

Desktop::Desktop() : c_(xcb_connect(nullptr, nullptr)) {
    // xcb_connect() returns an object even on failure, so the error state is tested, not the
    // pointer.
    if (xcb_connection_has_error(c_)) throw std::runtime_error("no X display");
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = s->root;
    width_ = s->width_in_pixels;
    height_ = s->height_in_pixels;
}

Desktop::~Desktop() {
    xcb_disconnect(c_);
}

xcb_atom_t Desktop::atom(const char* name) {
    return testing::intern_atom(c_, name);
}

std::vector<ClientWindow> Desktop::clients() {
    std::vector<ClientWindow> out;
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    for (const xcb_window_t id : testing::client_list(c_, root_)) {
        ClientWindow w;
        w.id = id;
        auto name = reply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w.id, atom("_NET_WM_NAME"), utf8, 0, 256), nullptr));
        // A missing property, or one of another type, still gives a reply, of length zero. The 256
        // counts 32-bit units, so names are cut at 1024 bytes.
        if (!name || xcb_get_property_value_length(name.get()) == 0)
            name = reply(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w.id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (name)
            w.name.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                          xcb_get_property_value_length(name.get()));
        auto geo = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w.id), nullptr));
        // Geometry positions are relative to the parent, which may be the window manager's frame,
        // so the window's own origin is translated instead.
        auto at = reply(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w.id, root_, 0, 0), nullptr));
        // A window that vanished since it was listed gives null replies; it stays in the result
        // with an empty frame.
        if (geo && at) w.frame = QRect(at->dst_x, at->dst_y, geo->width, geo->height);
        auto attr = reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w.id), nullptr));
        w.viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
        out.push_back(w);
    }
    return out;
}

std::optional<ClientWindow> Desktop::client_named(const std::string& name, int min_width) {
    for (const auto& w : clients())
        if (w.name == name && w.frame.width() >= min_width) return w;
    return std::nullopt;
}

xcb_window_t Desktop::active() {
    auto r = reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    return r && xcb_get_property_value_length(r.get()) == 4 ? *static_cast<xcb_window_t*>(xcb_get_property_value(r.get())) : 0;
}

void Desktop::activate(xcb_window_t w) {
    testing::send_to_root(c_, w, atom("_NET_ACTIVE_WINDOW"), {2 /* from a pager */, XCB_CURRENT_TIME});
}

void Desktop::close(xcb_window_t w) {
    // Timestamp first, source second: the reverse of _NET_ACTIVE_WINDOW.
    testing::send_to_root(c_, w, atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2 /* from a pager */});
}

bool Desktop::compositing() {
    auto r = reply(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom("_NET_WM_CM_S0")), nullptr));
    return r && r->owner != XCB_NONE;
}

engine::BgrFrame Desktop::grab(const QRect& wanted) {
    // The server refuses an image request that leaves the screen. On a 1920 wide screen, 100
    // pixels wanted from x = 1900 give a frame 20 wide.
    const QRect r = wanted.intersected(QRect(0, 0, width_, height_));
    engine::BgrFrame out(std::max(r.height(), 0), std::max(r.width(), 0), CV_8UC3);
    if (r.isEmpty()) return out;
    auto img = reply(xcb_get_image_reply(c_,
                                         xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(r.x()), int16_t(r.y()),
                                                       uint16_t(r.width()), uint16_t(r.height()), ~0u),
                                         nullptr));
    if (!img) throw std::runtime_error("screen grab failed");
    const uint8_t* d = xcb_get_image_data(img.get());
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            // Takes 4 bytes per pixel, blue first, and no row padding: at width 20, x = 3 and y =
            // 2 start at (2 * 20 + 3) * 4 = 172.
            const uint8_t* p = d + (std::size_t(y) * r.width() + x) * 4;
            out.at<cv::Vec3b>(y, x) = {p[0], p[1], p[2]};
        }
    return out;
}

void Desktop::save(const QRect& r, const std::string& png_path) {
    const engine::BgrFrame f = grab(r);
    // The QImage borrows the pixels of `f`, which must outlive the save. Without the step, QImage
    // would expect rows aligned to 4 bytes.
    QImage(f.data, f.cols, f.rows, int(f.step), QImage::Format_BGR888).save(QString::fromStdString(png_path));
}

std::vector<ReadLine> read_screen(engine::OcrEngine& ocr, Desktop& d, const QRect& r) {
    const engine::OcrResult res = ocr.read(d.grab(r));
    std::vector<ReadLine> out;
    for (std::size_t i = 0; i < res.txts.size(); ++i) {
        const auto b = engine::bounds(res.boxes[i]);
        out.push_back({QString::fromStdString(res.txts[i]),
                       QRect(r.x() + int(b.x0), r.y() + int(b.y0), int(b.x1 - b.x0), int(b.y1 - b.y0))});
    }
    std::sort(out.begin(), out.end(), [](const ReadLine& a, const ReadLine& b) {
        return a.box.center().y() < b.box.center().y() || (a.box.center().y() == b.box.center().y() && a.box.x() < b.box.x());
    });
    return out;
}

QString fold(const QString& s) {
    // The dotless ı has no decomposition and would be lost in the ASCII filter below, whereas ş
    // splits into s and a mark that the filter drops: "Işık 2" becomes "isik2".
    const QString lower = s.toLower().replace(u'ı', u'i');
    const QString plain = lower.normalized(QString::NormalizationForm_KD);
    QString out;
    for (QChar c : plain)
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    return out;
}

double similarity(const QString& a, const QString& b) {
    const QString x = fold(a), y = fold(b);
    // Keeps the division below from being 0 / 0; texts of punctuation alone also end here.
    if (x.isEmpty() && y.isEmpty()) return 1.0;
    std::vector<int> row(std::size_t(y.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        int diag = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            // One row serves the whole edit distance table: `up` saves the previous row's value
            // before it is overwritten, and becomes the next column's `diag`.
            const int up = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({up + 1, row[std::size_t(j) - 1] + 1, diag + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    // "Kaydet" against "kaydt" is one edit over 6 characters, about 0.83.
    return 1.0 - double(row.back()) / double(std::max(x.size(), y.size()));
}

}  // namespace tirven::acceptance
