#pragma once
// The PC mode page: how the translation looks and behaves on screen (text, background box, how
// long a line stays), the other switches of play on the computer, and a live preview of the look.
// Its rows are those of the table in pc_rows.h.
#include "config/settings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace tirven::ui {

class Toggle;
struct PcRow;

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
    // Every control takes its state from `s`; building saves nothing. The page keeps `s` to show
    // the second area as it is stored.
    explicit PcPage(const config::Settings& s);

    static constexpr int PREVIEW_WIDTH = 300;    // the preview card's, whatever the font size
    static constexpr int CARDS_MIN_WIDTH = 560;  // the cards' column beside the preview at least
    // Whether the preview stands beside the cards on a page `page_width` wide; else it heads
    // their column.
    static bool preview_beside(int page_width);

    // The preview's markup for `o`, its sample scaled so that its longest word fits the card.
    QString sample_html(const config::SettingsSection& o, const QString& accent) const;
    QWidget* preview;  // the preview card

    // The controls that the handlers reach, taken from the rows once built.
    // Card "Yazı".
    Toggle* t_enabled = nullptr;
    QComboBox* pos = nullptr;
    QPushButton* custom_btn = nullptr;  // "Alanı çiz", shown while the position is "custom"
    QPushButton* drag_btn = nullptr;
    Toggle* t_fauto = nullptr;
    SliderRow* font_w = nullptr;
    QPushButton* color_btn = nullptr;  // swatch of the text colour
    Toggle* t_prev = nullptr;
    Toggle* t_anim = nullptr;
    // Card "Arka plan kutusu".
    QComboBox* bgm = nullptr;
    SliderRow* opacity_w = nullptr;
    QPushButton* bgc_btn = nullptr;  // swatch of the box colour
    SliderRow* radius_w = nullptr;
    SliderRow* padding_w = nullptr;
    // Card "Ekranda kalma süresi".
    SliderRow* hold_w = nullptr;
    SliderRow* max_w = nullptr;
    // Card "Diğer".
    QComboBox* theme_box = nullptr;
    Toggle* t_top = nullptr;
    Toggle* t_region2 = nullptr;
    QLabel* area2_lbl = nullptr;
    QPushButton* area2_btn = nullptr;  // "İkinci alanı seç"
    Toggle* t_watch = nullptr;
    Toggle* t_fast = nullptr;
    // The preview card.
    QLabel* sample = nullptr;

    // The control of the setting `key` of `section` ("" for the top level), made from its row;
    // none when no row holds it or it is of another class.
    template <class Control>
    Control* control(std::string_view section, std::string_view key) const {
        return qobject_cast<Control*>(control_widget(section, key));
    }

public slots:
    // The stored second area's size under its row.
    void show_area2();
    // The second region's switch shows `on` without running its handler.
    void show_region2(bool on);

protected:
    void resizeEvent(QResizeEvent* e) override;

signals:
    // A switch, slider or combo box of a row without a handler of its own: its section ("" for
    // the top level), key and new value (bool, integer, double or text).
    void setting_changed(const QString& section, const QString& key, const QVariant& value);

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
    // The control of row `r` with its state from the settings, in the row's card `form`.
    void add_row(QVBoxLayout* form, const PcRow& r);
    // The fields of the controls that the handlers and the tests reach.
    void take_controls();
    QWidget* make_switch(const PcRow& r);
    QWidget* make_slider(const PcRow& r);
    QWidget* make_choice(const PcRow& r);
    QWidget* control_widget(std::string_view section, std::string_view key) const;
    QWidget* preview_card();

    struct Made {
        const PcRow* row;
        QWidget* control;
    };
    std::vector<Made> made_;  // the rows' controls, in the table's order
    config::Settings s_;
    QHBoxLayout* outer_;
    QVBoxLayout* col_;
    bool beside_ = true;
};

}  // namespace tirven::ui
