#pragma once
// Açılış animasyonu: ürünün yaptığı işi tek bir anda gösterir.
// The splash scene: an English subtitle swept into Turkish by a beam of light, the wordmark above
// and a preparation line below, drawn from the animation values of one moment.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tirven::splash {

inline const QColor NIGHT{0x07, 0x0D, 0x1F};  // lower end of the card's gradient
inline const QColor DEEP{0x0E, 0x1A, 0x38};   // upper end of the card's gradient
inline const QColor BLUE{0x3D, 0x7B, 0xFF};   // glow below the card's lower edge
inline const QColor BEAM{0x7D, 0xB8, 0xFF};   // border, beam, preparation line
inline const QColor ICE{0xCF, 0xE0, 0xFF};    // English sample, tagline, status, version
inline const QString EN = QStringLiteral("Where do we go from here?");
inline const QString TR = QStringLiteral("Buradan sonra nereye gidiyoruz?");
inline const QString TAGLINE = QStringLiteral("Ekrandaki her altyazı, Türkçe.");
inline constexpr int INTRO_MS = 2600;

// Cubic ease-out of t clamped to 0..1.
double ease(double t);
// t'nin [a, b] aralığındaki ilerlemesi (0..1).
double seg(double t, double a, double b);

// The animation values that one paint reads.
struct SplashScene {
    double t = 0.0;     // intro progress, 0..1
    double idle = 0.0;  // idle phase, 0 up to 1
    double out = 1.0;   // closing fade, 1 down to 0
    QString status = QStringLiteral("Hazırlanıyor");
    std::optional<QImage> logo;  // the wordmark; none or null: the name is drawn as text
};

// Where the moving parts stand in a w × h scene at its values; `ascent` and `descent` are the
// sample font's metrics.
struct SceneLayout {
    double enter = 0;  // global opacity and scale of the entrance
    double scale = 0;
    double sub = 0;  // appearance of the band and the English
    QRectF band;
    double sweep = 0;
    double bx = 0;  // x of the beam
    double base_y = 0;
    double mk = 0;         // appearance of the wordmark and tagline
    QRectF wordmark_text;  // the name's rectangle when no wordmark image is drawn
    QRectF tagline;
    QRectF track;
    double seg_w = 0;
    double x0 = 0;  // left end of the running segment
    int status_alpha = 0;
};

SceneLayout scene_layout(int w, int h, const SplashScene& scene, double ascent, double descent);

// The wordmark image's target rectangle at `mk` for an image of `size`.
QRectF wordmark_rect(int w, int h, QSize size, double mk);

// Draws the whole scene on `p`, which paints a w × h device.
void paint_splash(QPainter& p, int w, int h, const SplashScene& scene);

}  // namespace tirven::splash
