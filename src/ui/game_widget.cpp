/*
 * Builds the small panel over the game and handles its showing and dragging. It keeps no run state
 * of its own: refresh() asks the main window each time and derives the dot, the texts and the
 * enabled buttons from the answer. The buttons call back into the main window, except the close
 * button, which only hides the panel. Position and native style are set up once, on the first
 * showing.
 */
#include "ui/game_widget.h"

#include "config/pyfmt.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/shortcuts.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace tirven::ui {

// QRect::right() is the last column inside, not one past it. For a 1920 px wide area at 0,0 and a
// width of 270 the result is x = 1919 - 270 - 24 = 1625, y = 24.
QPoint GameWidget::first_position(const QRect& available, int width) {
    return {available.right() - width - MARGIN, available.top() + MARGIN};
}

QString GameWidget::ms_text(double total_ms) {
    return QStringLiteral("Son çeviri: ") + QString::fromStdString(pyfmt::fixed(total_ms, 0)) + QStringLiteral(" ms");
}

GameWidget::GameWidget(Deps deps)
    : QWidget(nullptr,
              Qt::FramelessWindowHint             // no frame or title bar
                  | Qt::WindowStaysOnTopHint      // above the game
                  | Qt::Tool                      // no taskbar button
                  | Qt::WindowDoesNotAcceptFocus  // a click never takes the focus from the game
                  // Unmanaged, as the subtitle windows: window managers may hide the tool windows of
                  // an inactive program and stack a focused full-screen game above "above" windows.
                  | Qt::X11BypassWindowManagerHint),
      deps_(std::move(deps)),
      dot_(new QLabel(QStringLiteral("●"))),
      state_(label({}, {}, false, Qt::PlainText)),
      ms_(label(QStringLiteral("Henüz çeviri yok"), names::MUTED, false, Qt::PlainText)),
      go_(new QPushButton(QStringLiteral("Başlat"))),
      close_(new QPushButton(QStringLiteral("✕"))),
      area_(new QPushButton(QStringLiteral("Alan seç"))) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without this attribute a QWidget subclass does not paint the background and border of its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    // The style sheet below selects by this name, which keeps the border and the rounding off the
    // child widgets.
    setObjectName(names::ROOT);
    // Takes precedence over the application's rule for "root".
    setStyleSheet(QStringLiteral("QWidget#root{background:") + C()["side"] + QStringLiteral(";border:1px solid ") +
                  C()["accent"] + QStringLiteral(";border-radius:12px}"));

    state_->setStyleSheet(QStringLiteral("font-weight:700"));
    go_->setObjectName(names::PRIMARY);
    close_->setFixedSize(26, 26);
    close_->setStyleSheet(QStringLiteral("padding:0;border:none;background:transparent;color:") + C()["muted"]);

    // The labels and buttons were created without a parent; adding them to this widget's layout
    // makes the panel their owner.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 10, 14, 12);
    lay->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(dot_);
    head->addWidget(state_, 1);
    head->addWidget(close_);
    lay->addLayout(head);
    lay->addWidget(ms_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(go_);
    buttons->addWidget(area_);
    lay->addLayout(buttons);
    lay->addWidget(label(QStringLiteral("%1 gizler, %2 başlatır/durdurur")
                             .arg(QString::fromLatin1(shortcut(ShortcutId::TogglePanel).shown),
                                  QString::fromLatin1(shortcut(ShortcutId::ToggleRun).shown)),
                         names::MUTED, true));
    // Leaves only the height to adjustSize() at the first showing.
    setFixedWidth(WIDTH);

    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    connect(go_, &QPushButton::clicked, this, [this] { deps_.toggle(); });
    connect(area_, &QPushButton::clicked, this, [this] { deps_.pick_capture_area(); });
    // Calls deps_.state() from within the constructor, so that function must already work when the
    // panel is built.
    refresh();
}

void GameWidget::refresh() {
    const RunState state = deps_.state();
    const StateLook shown = look(state);
    dot_->setStyleSheet(QStringLiteral("color:") + shown.colour);
    state_->setText(shown.text);
    // Any state other than Running offers "Başlat" and leaves the area button enabled.
    const bool on = state == RunState::Running;
    go_->setText(on ? QStringLiteral("Durdur") : QStringLiteral("Başlat"));
    area_->setEnabled(!on);
    area_->setToolTip(on ? QStringLiteral("Çeviri çalışırken alan değiştirilemez; önce durdur.") : QString());
}

void GameWidget::set_ms(double total_ms) {
    ms_->setText(ms_text(total_ms));
}

void GameWidget::toggle_visible() {
    if (isVisible()) {
        hide();
        return;
    }
    // Comes before the measuring below, because the texts can change the size.
    refresh();
    // Placed before show(), so the panel does not appear elsewhere first. Later showings keep the
    // place to which the user dragged it.
    if (!placed_) {
        adjustSize();
        move(first_position(QGuiApplication::primaryScreen()->availableGeometry(), width()));
        placed_ = true;
    }
    if (!styled_) {
        // windowHandle() is null until the native window exists.
        winId();  // the native window, before its first map
        deps_.platform.style_layer(windowHandle(), true);
        styled_ = true;
    }
    // Repeated at each showing, unlike the style, and ahead of show(), so the panel is not yet on
    // screen when the call is made.
    deps_.platform.exclude_from_capture(windowHandle());
    show();
    deps_.platform.bring_topmost(windowHandle());
}

void GameWidget::mousePressEvent(QMouseEvent* e) {
    // Pressing at (1700, 50) on a panel at (1625, 24) stores the offset (75, 26); moving the
    // cursor to (1600, 80) then puts the panel at (1525, 54).
    drag_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void GameWidget::mouseMoveEvent(QMouseEvent* e) {
    if (drag_) move(e->globalPosition().toPoint() - *drag_);
}

void GameWidget::mouseReleaseEvent(QMouseEvent*) {
    drag_.reset();
}

}  // namespace tirven::ui
