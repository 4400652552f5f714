/*
 * Keeps the subtitle line, its animations and its painting together. show_segments and clear
 * change the text and start the animations, relayout turns settings, strip and measured text into
 * a window rectangle and prepared documents, and paintEvent draws those documents without laying
 * out again. The strip and text height therefore have to be set before the relayout that should
 * use them. The animations only write a_ and tx_ and request a repaint.
 */
#include "overlay/overlay.h"

#include "overlay/subtitle_document.h"

#include "config/log.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace tirven::overlay {

namespace {

// The curve becomes a polygon with whole-pixel corners, since a window mask is either on or off
// per pixel and has no soft edge.
QRegion rounded_region(const QRectF& box, int radius) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// True when both lines show the same: the same speakers and Turkish texts in order.
bool same_shown(const text::TranslatedSegments& a, const text::TranslatedSegments& b) {
    // With both end iterators given, lines of different segment counts compare unequal instead of
    // being read past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const text::TranslatedSegment& x, const text::TranslatedSegment& y) {
                          return x.speaker == y.speaker && x.tr == y.tr;
                      });
}

}  // namespace

Overlay::Overlay(config::SettingsSection settings, LayerDeps deps) : LayerWindow(deps), s_(std::move(settings)) {
    connect(&fade_, &QVariantAnimation::valueChanged, this, &Overlay::set_opacity);
    connect(&slide_, &QVariantAnimation::valueChanged, this, &Overlay::set_transition);
    connect(&fade_, &QVariantAnimation::finished, this, &Overlay::finish_close);
}

void Overlay::set_opacity(const QVariant& v) {
    a_ = v.toDouble();
    update();
}

void Overlay::set_transition(const QVariant& v) {
    tx_ = v.toDouble();
    update();
}

void Overlay::animate(QVariantAnimation& anim, double start, double end, int ms, QEasingCurve curve) {
    // start() does nothing on a running animation, so a restart has to stop it first.
    anim.stop();
    anim.setStartValue(start);
    anim.setEndValue(end);
    anim.setDuration(ms);
    anim.setEasingCurve(curve);
    anim.start();
}

void Overlay::show_segments(const text::TranslatedSegments& segs, bool soft) {
    // A copy, because the argument may refer to segs_ or prev_ through segments() or previous(),
    // and both are assigned below.
    const text::TranslatedSegments fresh = segs;
    // Only a really new line pushes the old one to prev_. After A then B, prev_ is A; a soft B'
    // replaces B and prev_ stays A.
    if (!segs_.isEmpty() && !same_shown(segs_, fresh) && !soft) prev_ = segs_;
    const bool changed = !same_shown(fresh, segs_);
    segs_ = fresh;
    closing_ = false;
    fade_.stop();
    // Read before relayout(), which shows the window; afterwards a first appearance could not be
    // told from a line change.
    const bool was_visible = isVisible();
    relayout();
    if (animations_on() && changed) {
        if (!was_visible) {
            a_ = 0.0;
            animate(fade_, 0, 1, 180);
        } else {
            a_ = 1.0;
        }
        // A soft update starts partway: at 0.55 the text begins 4 px low at about 66 % opacity,
        // while a new line begins 10 px low at 25 %.
        tx_ = soft ? 0.55 : 0.0;
        animate(slide_, tx_, 1, soft ? 260 : 220);
    } else {
        a_ = tx_ = 1.0;
        update();
    }
}

void Overlay::clear() {
    // The guard keeps prev_ when clear() runs again on an empty line. The fade-out also needs this
    // copy, as paintEvent builds the shadow from it once segs_ is empty.
    if (!segs_.isEmpty()) prev_ = segs_;
    segs_.clear();
    if (animations_on() && isVisible()) {
        closing_ = true;
        slide_.stop();
        fade_.stop();
        // Starts at the current opacity, so a fade-in cut short does not jump to full first.
        animate(fade_, a_, 0, 220, QEasingCurve::InCubic);
    } else {
        hide_layer();
    }
}

void Overlay::reset() {
    prev_.clear();
    clear();
}

void Overlay::finish_close() {
    // A completed fade-in arrives here too; closing_ tells it from a fade-out.
    if (!closing_) return;
    closing_ = false;
    hide_layer();
}

QString Overlay::text() const {
    QStringList parts;
    for (const auto& s : segs_) parts.push_back(s.tr);
    return parts.join(QLatin1Char(' '));
}

int Overlay::font_px() const {
    const OverlaySettings o = read_overlay_settings(s_);
    const QScreen* primary = QGuiApplication::primaryScreen();
    return overlay_font_px(o.font_auto, text_h_, primary ? primary->devicePixelRatio() : 1.0, o.font_px);
}

void Overlay::relayout() {
    const OverlaySettings o = read_overlay_settings(s_);
    if (segs_.isEmpty() || !o.enabled) {
        hide();
        return;
    }
    OverlayPlan plan;
    plan.position = force_pos_.isEmpty() ? o.position : force_pos_;
    // Where our windows cannot be kept out of the capture (no X Composite), our own box over the
    // English line would be read instead of the next English line, so it stands just above the strip.
    if (plan.position == QLatin1String("over") && platform_.captures_own_windows()) {
        plan.position = QStringLiteral("above");
        if (!over_moved_logged_) {
            over_moved_logged_ = true;
            log::get("overlay").info("çeviri, yakalanan alanı kapatmasın diye altyazı alanının üstünde gösteriliyor");
        }
    }
    // When the setting holds no valid area, plan.custom stays empty and the layout falls through
    // to the place near the screen bottom.
    if (plan.position == QLatin1String("custom")) plan.custom = o.custom_rect;
    plan.capture = capture_;
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens.push_back(s->geometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    plan.screen = overlay_screen(screens, primary ? primary->geometry() : QRect(), capture_, plan.custom);

    const int width = overlay_width(plan);
    const int pad = o.padding;
    const int fs = font_px();
    PreparedText docs;
    docs.main = subtitle_document(segs_, fs, o.color);
    // The wrap width must be set before measuring, because the height and widest line below depend
    // on it.
    docs.main->setTextWidth(width - 2 * pad);
    TextBlock block{docs.main->size().height(), docs.main->idealWidth(), std::nullopt};
    if (o.show_previous && !prev_.isEmpty()) {
        docs.previous = subtitle_document(prev_, static_cast<int>(fs * 0.7), QColor(0xA9, 0xA9, 0xB3));
        docs.previous->setTextWidth(width - 2 * pad);
        block.previous = QSizeF(docs.previous->idealWidth(), docs.previous->size().height());
    }
    const OverlayGeometry g = overlay_geometry(plan, width, pad, o.cover, block);
    docs.pad = pad;
    docs.top = g.top;
    box_ = g.box;
    // The new documents carry images_dpr 0, which makes the next paint render their images afresh.
    docs_ = std::move(docs);
    setGeometry(g.window);
    set_painted_region(rounded_region(g.box, o.radius));
    show_layer(o.always_on_top);
    update();
}

void Overlay::paintEvent(QPaintEvent*) {
    // During a fade-out segs_ is already empty, but docs_ still holds the last layout, so painting
    // goes on until closing_ ends.
    if ((segs_.isEmpty() && !closing_) || !docs_) return;
    const OverlaySettings o = read_overlay_settings(s_);
    const double fade = std::clamp(a_, 0.0, 1.0);
    if (fade == 0.0) return;  // nothing would show, as at the start of a fade-in
    const qreal dpr = devicePixelRatioF();
    if (docs_->images_dpr != dpr) {
        docs_->main_image = document_image(*docs_->main, dpr);
        if (docs_->previous) docs_->previous_image = document_image(*docs_->previous, dpr);
        docs_->images_dpr = dpr;
    }
    QTextDocument* previous = docs_->previous.get();
    QTextDocument& main = *docs_->main;
    const int pad = docs_->pad;
    double y = docs_->top;

    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setOpacity(fade);
    if (const int alpha = background_alpha(o.background); alpha != 0) {
        QColor c = o.bg_color;
        c.setAlpha(alpha);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const QRectF r = box_ && !box_->isNull() ? *box_ : QRectF(rect());
        p.drawRoundedRect(r, o.radius, o.radius);
    }
    if (previous) {
        draw_document_image(p, docs_->previous_image, {double(pad), y});
        // The 6 px gap must equal the one overlay_geometry counts, or the text would not fit its
        // box.
        y += previous->size().height() + 6;
    }
    // Only the current line and its shadow follow tx_; the box and the previous line follow the
    // fade alone.
    p.setOpacity(fade * (0.25 + 0.75 * tx_));
    y += static_cast<int>((1.0 - tx_) * 10);
    auto shadow = subtitle_document(segs_.isEmpty() ? prev_ : segs_, font_px(), Qt::black, true);
    // The same wrap width as the main text, so that the shadow's lines can break at the same
    // places.
    shadow->setTextWidth(main.textWidth());
    const QImage shadow_image = document_image(*shadow, dpr);
    for (const auto& [dx, dy] : {std::pair{2, 2}, {1, 1}, {-1, 1}})
        draw_document_image(p, shadow_image, {double(pad + dx), y + dy});
    draw_document_image(p, docs_->main_image, {double(pad), y});
}

}  // namespace tirven::overlay
