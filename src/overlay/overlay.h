#pragma once
// The subtitle window: the Turkish line over or near the English one, with a fade, a slide-in, a
// shadow, an optional background box and an optional previous line.
#include "config/settings.h"
#include "overlay/layer_window.h"
#include "overlay/overlay_layout.h"
#include "overlay/overlay_settings.h"
#include "text/translated_segment.h"

#include <QEasingCurve>
#include <QRect>
#include <QRectF>
#include <QTextDocument>
#include <QVariantAnimation>
#include <memory>
#include <optional>

namespace tirven::overlay {

class Overlay : public LayerWindow {
    Q_OBJECT
public:
    // `settings` is the "overlay" section, read at every layout and paint. Hidden until a line shows.
    explicit Overlay(config::SettingsSection settings, LayerDeps deps = desktop_deps());

    // Shows display segments; `soft` marks a better translation of the line shown (no new line).
    void show_segments(const text::TranslatedSegments& segs, bool soft = false);
    // Takes the line away, fading out when animations are on.
    void clear();
    // Forgets the previous line, then clears; at the start of a run.
    void reset();
    // Places, sizes and shows or hides the window from the settings, the strip and the text.
    void relayout();

    // The captured English strip in logical pixels; no layout follows.
    void set_capture(const QRect& rect) { capture_ = rect; }
    // Height of the recognised English text in physical pixels.
    void set_text_h(double h) { text_h_ = h; }
    // A position that overrides the "position" setting (empty: none).
    void set_force_pos(const QString& pos) { force_pos_ = pos; }
    // The next show after a hide applies the native styles again.
    void clear_styled() { styled_ = false; }

    // The Turkish texts shown, joined by a space.
    QString text() const;
    const text::TranslatedSegments& segments() const { return segs_; }
    const text::TranslatedSegments& previous() const { return prev_; }
    const QRect& capture() const { return capture_; }

    // Font pixel size of the current line.
    int font_px() const;

    // Animation state, read by painting and tests.
    double opacity() const { return a_; }
    double transition() const { return tx_; }
    bool closing() const { return closing_; }
    const QVariantAnimation& fade() const { return fade_; }
    const QVariantAnimation& slide() const { return slide_; }
    // The box the layout prepared.
    std::optional<QRectF> box() const { return box_; }

protected:
    void paintEvent(QPaintEvent*) override;

private slots:
    void set_opacity(const QVariant& v);
    void set_transition(const QVariant& v);
    void finish_close();

private:
    // The documents of the last layout, in window coordinates.
    struct PreparedText {
        std::unique_ptr<QTextDocument> previous;  // none without a previous line
        std::unique_ptr<QTextDocument> main;
        int pad = 0;
        int top = 0;
        // The documents as images at the device pixel ratio `images_dpr` (0: not drawn yet).
        QImage previous_image, main_image;
        qreal images_dpr = 0;
    };

    bool animations_on() const { return s_.get_bool("animations"); }
    static void animate(QVariantAnimation& anim, double start, double end, int ms, QEasingCurve curve = QEasingCurve::OutCubic);

    config::SettingsSection s_;
    QRect capture_;
    text::TranslatedSegments segs_;
    double text_h_ = 0;
    text::TranslatedSegments prev_;
    std::optional<PreparedText> docs_;
    std::optional<QRectF> box_;
    double a_ = 1.0;   // opacity of the whole content
    double tx_ = 1.0;  // text transition 0..1
    QVariantAnimation fade_;
    QVariantAnimation slide_;
    bool closing_ = false;  // a fade-out runs
    QString force_pos_;
    bool over_moved_logged_ = false;
};

}  // namespace tirven::overlay
