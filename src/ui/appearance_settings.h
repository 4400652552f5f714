#pragma once
// The handlers behind the PC mode page's overlay controls and its fast-translation switch: each
// writes its setting, saves, lays a held line out again and redraws the preview; the page's other
// stored rows are written and saved. Also the placing of the custom area with the position dragger,
// and the colour dialogs.
#include "config/settings.h"
#include "engine/translator_api.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;

namespace tirven::overlay {
class Overlay;
class PositionDragger;
}  // namespace tirven::overlay

namespace tirven::ui {

class PcPage;

// The start box of a placing on a screen of logical geometry `g` when no overlay or custom area
// gives one: half the width, centred, 110 high, 8 % of the height above the bottom.
QRect default_drag_rect(const QRect& g);

// The swatch look of a colour button.
QString swatch_style(const QString& colour, const QString& line);

class AppearanceSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int SAVE_EVERY_MS = 250;  // a slider drag saves at most this often
    static constexpr int DRAG_DELAY_MS = 280;  // the window is out of the way by then

    struct Deps {
        config::Settings s;
        overlay::Overlay& overlay;
        overlay::PositionDragger& dragger;
        QWidget& window;  // minimised while the user places the area
        PcPage& page;
        std::function<std::shared_ptr<engine::TranslatorApi>()> translator;  // none before the models load
        std::function<QColor(const QColor& initial, QWidget* parent, const QString& title)> colour_dialog;
        std::function<void()> save;
        std::function<void(const QString& target)> pick_area;
        std::function<QRect()> primary_screen;  // logical geometry
    };

    // Connects the page's controls and the dragger; paints the swatches and draws the preview.
    explicit AppearanceSettings(Deps deps);

public slots:
    // A change of the page: one of the overlay section goes to set_o; any other is stored and saved.
    void store(const QString& section, const QString& key, const QVariant& value);
    // Stores key = value in the overlay section, saves, lays a held line out again, redraws.
    void set_o(const QString& key, const QVariant& value);
    void on_pos();
    void drag_position();
    void on_dragged(const QRect& rect);
    void on_drag_cancel();
    // The pick of a custom area was cancelled: without an area the position goes back to the one
    // chosen before "custom".
    void on_custom_pick_cancel();
    void pick_color(const QString& key, QPushButton* btn, const QString& title);
    void on_fast(bool v);
    void update_sample();

private slots:
    void save_later();

private:
    void paint_btn(QPushButton* btn, const QString& col);
    // Saves now, or at the end of the current SAVE_EVERY_MS when one was made within it (the
    // window's close saves whatever is left).
    void save_soon();
    void relayout_if_held();

    Deps d_;
    QString position_before_pick_ = QStringLiteral("over");  // restored when the first custom pick is cancelled
    QTimer save_timer_;
    bool save_pending_ = false;
};

}  // namespace tirven::ui
