/*
 * Draws one frame of the splash from the values in a SplashScene and keeps nothing between frames.
 * scene_layout() turns the intro progress, the idle phase and the font metrics into rectangles,
 * positions and strengths, and paint_splash() hands them to the paint steps from back to front.
 * The steps share the painter's state: the entrance transform and the clip to the card are set
 * early and hold for what is drawn later, so their order matters.
 */
#include "splash/splash_scene.h"

#include "config/constants.h"

#include <QEasingCurve>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tirven::splash {
namespace {

QColor with_alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QFont scene_font(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f(QStringLiteral("Segoe UI"), 1);
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// One sample text centred on the band, on its baseline, with a drop shadow, inside `clip`.
void draw_line(QPainter& p, const SceneLayout& l, const QFontMetricsF& fm, const QString& text, const QColor& color,
               const QRectF& clip) {
    const double x = l.band.center().x() - fm.horizontalAdvance(text) / 2;
    p.save();
    // Intersecting keeps the card's rounded clip in force as well; restore() brings it back alone.
    p.setClipRect(clip, Qt::IntersectClip);
    p.setPen(QColor(0, 0, 0, 200));
    p.drawText(QPointF(x + 1.5, l.base_y + 1.5), text);
    p.setPen(color);
    p.drawText(QPointF(x, l.base_y), text);
    p.restore();
}

// The whole scene's opacity, and its scale about the centre.
void apply_entrance(QPainter& p, int w, int h, const SceneLayout& l, double opacity) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    // The three calls move the centre to the origin, scale there and move back, so the point (w/2,
    // h/2) stays in place while the rest grows around it.
    p.translate(w / 2.0, h / 2.0);
    p.scale(l.scale, l.scale);
    p.translate(-w / 2.0, -h / 2.0);
}

// Card, glow, border; everything after is clipped to the rounded card.
void paint_card(QPainter& p, int w, int h) {
    const QRectF card(8, 8, w - 16, h - 16);
    QPainterPath path;
    path.addRoundedRect(card, 22, 22);
    QLinearGradient bg(card.topLeft(), card.bottomLeft());
    bg.setColorAt(0, DEEP);
    bg.setColorAt(1, NIGHT);
    p.fillPath(path, bg);
    QRadialGradient glow(QPointF(0.5 * w, 1.05 * h), 0.7 * w);
    // At h = 360 the centre lies at y = 378, under the card's edge at 352, so only the upper part
    // of the glow is seen.
    glow.setColorAt(0, with_alpha(BLUE, 70));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillPath(path, glow);
    p.setPen(QPen(with_alpha(BEAM, 46), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // Set after the border is drawn, because the clip would cut off the outer half of its line.
    p.setClipPath(path);
}

// White at the band's appearance: the Turkish sample and the name drawn as text.
QColor white_of(const SceneLayout& l) {
    QColor white(255, 255, 255);
    white.setAlphaF(float(l.sub));
    return white;
}

// The band and the two samples, divided at the beam.
void paint_band(QPainter& p, int w, const SceneLayout& l, const QFont& sample, const QFontMetricsF& fm) {
    p.setFont(sample);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(120 * l.sub)));
    p.drawRoundedRect(l.band, 10, 10);
    // The clips of both samples meet at bx: with the beam at x = 320 the English shows only to its
    // right and the Turkish only to its left. At either end of the sweep one sample has no part
    // left and is skipped.
    if (l.sweep < 1) draw_line(p, l, fm, EN, with_alpha(ICE, int(255 * l.sub)), QRectF(l.bx, l.band.top(), w, l.band.height()));
    if (l.sweep > 0) draw_line(p, l, fm, TR, white_of(l), QRectF(0, l.band.top(), l.bx, l.band.height()));
}

// The beam while it sweeps: a glow trailing a bright line.
void paint_beam(QPainter& p, const SceneLayout& l) {
    QLinearGradient beam(QPointF(l.bx - 40, 0), QPointF(l.bx + 6, 0));
    beam.setColorAt(0, with_alpha(BEAM, 0));
    beam.setColorAt(0.85, with_alpha(BEAM, 110));
    beam.setColorAt(1, QColor(255, 255, 255, 230));
    p.fillRect(QRectF(l.bx - 40, l.band.top() - 6, 46, l.band.height() + 12), beam);
    p.fillRect(QRectF(l.bx - 1, l.band.top() - 10, 2, l.band.height() + 20), QColor(255, 255, 255, 235));
}

// The wordmark (or the name as text) and the tagline, fading in late.
void paint_wordmark(QPainter& p, int w, int h, const SceneLayout& l, const SplashScene& scene, double opacity) {
    // setOpacity() replaces the former value, so the scene's opacity has to be multiplied in here.
    p.setOpacity(opacity * l.mk);
    if (scene.logo && !scene.logo->isNull()) {
        p.drawImage(wordmark_rect(w, h, scene.logo->size(), l.mk), *scene.logo);
    } else {
        p.setFont(scene_font(44, QFont::Bold));
        // This white is already opaque, as sub reaches 1 at t = 0.3 and mk leaves 0 only after
        // 0.7; the fade comes from the painter's opacity.
        p.setPen(white_of(l));
        p.drawText(l.wordmark_text, Qt::AlignCenter, QStringLiteral("Tirven"));
    }
    p.setFont(scene_font(13));
    p.setPen(with_alpha(ICE, 170));
    p.drawText(l.tagline, Qt::AlignCenter, TAGLINE);
}

// Preparation line: a segment running along a faint track.
void paint_preparation(QPainter& p, const SceneLayout& l) {
    p.fillRect(l.track, QColor(255, 255, 255, 22));
    QLinearGradient run(QPointF(l.x0, 0), QPointF(l.x0 + l.seg_w, 0));
    run.setColorAt(0, with_alpha(BEAM, 0));
    run.setColorAt(0.5, BEAM);
    run.setColorAt(1, with_alpha(BEAM, 0));
    p.save();
    // The segment hangs over the track's ends during part of each run. This clip replaces the
    // card's until restore().
    p.setClipRect(l.track);
    p.fillRect(QRectF(l.x0, l.track.top(), l.seg_w, l.track.height()), run);
    p.restore();
}

// The status text and the version below the line.
void paint_status(QPainter& p, int w, int h, const SceneLayout& l, const QString& status) {
    const QFont small = scene_font(12);
    p.setFont(small);
    p.setPen(with_alpha(ICE, l.status_alpha));
    p.drawText(QRectF(0, h - 44, w, 20), Qt::AlignCenter, status);
    p.setPen(with_alpha(ICE, 90));
    p.drawText(QRectF(0, h - 30, w - 24, 18), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("v") + QString::fromLatin1(config::VERSION));
}

}  // namespace

double ease(double t) {
    // Fast at first, slow at the end: 0.5 gives 1 - 0.125 = 0.875.
    const double c = std::max(0.0, std::min(1.0, t));
    return 1 - (1 - c) * (1 - c) * (1 - c);
}

double seg(double t, double a, double b) {
    // Needs a < b. For 0.12 to 0.3, a t of 0.21 gives 0.5; values outside the span stay at 0 or 1,
    // which lets each stage wait for its turn and then hold.
    return std::max(0.0, std::min(1.0, (t - a) / (b - a)));
}

SceneLayout scene_layout(int w, int h, const SplashScene& scene, double ascent, double descent) {
    SceneLayout l;
    l.enter = ease(seg(scene.t, 0.0, 0.16));
    l.scale = 0.97 + 0.03 * l.enter;
    l.sub = ease(seg(scene.t, 0.12, 0.3));
    // The band rises 10 pixels as it appears: at h = 360, y goes from 226 to 216.
    const double y = 0.6 * h + (1 - l.sub) * 10;
    l.band = QRectF(48, y - 30, w - 96, 52);
    // With an intro of 2600 ms the sweep runs from 884 ms to 1872 ms.
    l.sweep = seg(scene.t, 0.34, 0.72);
    // Only the beam's position is eased; sweep itself stays linear. At w = 640 the band spans 48
    // to 592, so a sweep of 0.25 is eased to 0.0625 and puts the beam at 82.
    l.bx = l.band.left() + l.band.width() * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(l.sweep);
    // Centres the text's full height on the band: an ascent of 24 and a descent of 6 put the
    // baseline 9 below the centre, with 15 pixels of text on either side of it.
    l.base_y = l.band.center().y() + ascent / 2 - descent / 2;
    l.mk = ease(seg(scene.t, 0.7, 0.92));
    l.wordmark_text = QRectF(0, 0.24 * h - 30 + (1 - l.mk) * 12, w, 60);
    l.tagline = QRectF(0, 0.24 * h + 30, w, 22);
    l.track = QRectF(0.3 * w, h - 52, 0.4 * w, 2);
    l.seg_w = 0.28 * l.track.width();
    // At phase 0 the segment ends where the track begins, and towards phase 1 it starts where the
    // track ends. It is therefore out of view when the phase wraps, and the jump back does not
    // show.
    l.x0 = l.track.left() + (l.track.width() + l.seg_w) * scene.idle - l.seg_w;
    // Swings between 80 and 160 over one full sine period, so the wrap of the phase causes no jump
    // in brightness.
    l.status_alpha = int(120 + 40 * std::sin(scene.idle * 2 * std::numbers::pi));
    return l;
}

QRectF wordmark_rect(int w, int h, QSize size, double mk) {
    // Fixed height of 46 with the image's proportions kept: 400 × 100 becomes 184 wide. The lower
    // bound of 1 avoids a division by zero for an empty size.
    const double lw = 46.0 * size.width() / std::max(1, size.height());
    return QRectF(w / 2.0 - lw / 2, 0.24 * h - 23 + (1 - mk) * 12, lw, 46);
}

void paint_splash(QPainter& p, int w, int h, const SplashScene& scene) {
    const QFont sample = scene_font(25, QFont::DemiBold);
    const QFontMetricsF fm(sample);
    // The layout needs the metrics of the very font that draws the samples, or the baseline would
    // be off.
    const SceneLayout l = scene_layout(w, h, scene, fm.ascent(), fm.descent());
    const double opacity = l.enter * scene.out;
    apply_entrance(p, w, h, l, opacity);
    paint_card(p, w, h);
    paint_band(p, w, l, sample, fm);
    if (l.sweep > 0 && l.sweep < 1) paint_beam(p, l);
    if (l.mk > 0) paint_wordmark(p, w, h, l, scene, opacity);
    // Undoes the wordmark's own fade, which would otherwise carry over to the preparation line and
    // the status.
    p.setOpacity(opacity);
    paint_preparation(p, l);
    paint_status(p, w, h, l, scene.status);
}

}  // namespace tirven::splash
