#pragma once
// The PC mode page: how the translation looks and behaves on screen (text, background box, how
// long a line stays), the other switches of play on the computer, and a live preview of the look.
#include "config/settings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tirven::ui {

class Toggle;

// ---- value labels of the sliders (locale-free, halves to even) ----

QString px_text(double v);       // "30 px"
QString opacity_text(double v);  // "%95", "Kapalı" at 0
QString hold_text(double v);     // "0.5 sn daha", "Hemen kalksın" at 0
QString max_text(double v);      // "30 sn", "Sınırsız" at 0

// The slider position of a value in setting units: the nearest whole number to v / scale.
int slider_position(double v, double scale);
// The value in setting units of slider position `pos`, rounded to two decimals.
double slider_value(int pos, double scale);

// The rich text of the appearance preview for the overlay section `o`; `accent` colours the
// speaker. The sample's font is the overlay's scaled by 0.75 (at least 14 px), and never above
// `max_px`. Colours that QColor cannot read never reach the markup.
QString preview_html(const config::SettingsSection& o, const QString& accent, double max_px = 1e9);
// The preview label's fixed backdrop.
inline constexpr const char* PREVIEW_STYLE =
    "background: qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 #3a4a5c, stop:1 #6b5a48);border-radius:10px; padding: 16px;";

// A slider with its value label; `slider` is the slider itself. The label is as wide as the widest
// text of the range, so the slider never moves as the value changes.
class SliderRow : public QWidget {
    Q_OBJECT
public:
    using Format = std::function<QString(double)>;
    // Positions lo..hi, each worth `scale` setting units; the label shows fmt(val) until the first move.
    SliderRow(int lo, int hi, double val, Format fmt, double scale = 1.0, int width = 170);

    QSlider* slider;
    QLabel* value_label;

signals:
    // Each new position, in setting units.
    void changed(double value);

private slots:
    void on_moved(int pos);

private:
    Format fmt_;
    double scale_;
};

class PcPage : public QWidget {
    Q_OBJECT
public:
    // Every control takes its state from `s` (and its "overlay" section); building saves nothing.
    // The page keeps `s` to show the second area as it is stored.
    explicit PcPage(const config::Settings& s);

    static constexpr int PREVIEW_WIDTH = 300;    // the preview card's, whatever the font size
    static constexpr int CARDS_MIN_WIDTH = 560;  // the cards' column beside the preview at least
    // Whether the preview stands beside the cards on a page `page_width` wide; else it heads
    // their column.
    static bool preview_beside(int page_width);

    // The preview's markup for `o`, its sample scaled so that its longest word fits the card.
    QString sample_html(const config::SettingsSection& o, const QString& accent) const;
    QWidget* preview;  // the preview card

    // Card "Yazı".
    Toggle* t_enabled;
    QComboBox* pos;
    QPushButton* custom_btn;  // "Alanı çiz", shown while the position is "custom"
    QPushButton* drag_btn;
    Toggle* t_fauto;
    SliderRow* font_w;
    QPushButton* color_btn;  // swatch of the text colour
    Toggle* t_prev;
    Toggle* t_anim;
    // Card "Arka plan kutusu".
    QComboBox* bgm;
    SliderRow* opacity_w;
    QPushButton* bgc_btn;  // swatch of the box colour
    SliderRow* radius_w;
    SliderRow* padding_w;
    // Card "Ekranda kalma süresi".
    SliderRow* hold_w;
    SliderRow* max_w;
    // Card "Diğer".
    QComboBox* theme_box;
    Toggle* t_top;
    Toggle* t_region2;
    QLabel* area2_lbl;
    QPushButton* area2_btn;  // "İkinci alanı seç"
    Toggle* t_watch;
    Toggle* t_fast;
    // The preview card.
    QLabel* sample;

public slots:
    // The stored second area's size under its row.
    void show_area2();
    // The second region's switch shows `on` without running its handler.
    void show_region2(bool on);

protected:
    void resizeEvent(QResizeEvent* e) override;

signals:
    // A switch, slider or combo of the overlay section: the key and the new value (bool, integer,
    // double or text).
    void overlay_setting(const QString& key, const QVariant& value);

private slots:
    void on_font_auto(bool on);

private:
    // A card appended to the column, with its column of rows.
    QVBoxLayout* make_card(QVBoxLayout* col, const QString& title);
    // One row: its text on the left, the control at the right, the hint below both over the
    // card's whole width. Returns the column of the text, for a second line under it.
    QVBoxLayout* row(QVBoxLayout* form, const QString& t, QWidget* widget, const QString& hint = {});
    // Puts the preview beside the cards or at the head of their column, as the width allows.
    void place_preview();
    // A slider whose every value goes to overlay_setting(key), as an integer with `integer`.
    SliderRow* slider(const char* key, bool integer, int lo, int hi, double val, SliderRow::Format fmt, double scale = 1.0);
    void connect_switch(Toggle* t, const char* key);

    void text_card(QVBoxLayout* col, const config::SettingsSection& o);
    void box_card(QVBoxLayout* col, const config::SettingsSection& o);
    void time_card(QVBoxLayout* col, const config::SettingsSection& o);
    void other_card(QVBoxLayout* col, const config::Settings& s);
    QWidget* preview_card();

    config::Settings s_;
    QHBoxLayout* outer_;
    QVBoxLayout* col_;
    bool beside_ = true;
};

}  // namespace tirven::ui
