/*
 * Fills the colour placeholders of one fixed style sheet and builds the matching palette.
 * build_qss() and build_palette() work for whatever colour map they are given, while QSS() and
 * apply_theme() take the theme in force from C() and so need init() to have run. QSS() keeps its
 * result, so the sheet is put together once and then shared by reference.
 */
#include "ui/style_sheet.h"

#include <QApplication>
#include <QFont>
#include <QRegularExpression>

namespace tirven::ui {

namespace {

// Every %name% is the entry `name` of the colour map.
constexpr const char* SHEET = R"(
* { font-family: 'Segoe UI'; font-size: 13px; color: %text%; }
QWidget#root { background: %bg%; }
QFrame#sidebar { background: %side%; border-right: 1px solid %line%; }
QLabel#brand { font-size: 16px; font-weight: 700; }
QLabel#brandSub { color: %muted%; font-size: 11px; }
QPushButton#nav { text-align: left; padding: 10px 14px; border: none; border-radius: 8px; background: transparent; color: %muted%; font-weight: 600; }
QPushButton#nav:hover { background: %card%; color: %text%; }
QPushButton#nav:checked { background: %card2%; color: %text%; }
QPushButton#nav:disabled { color: %dim%; }
QLabel#title { font-size: 22px; font-weight: 700; }
QLabel#subtitle { color: %muted%; }
QFrame#card { background: %card%; border: 1px solid %line%; border-radius: 12px; }
QLabel#cardTitle { color: %muted%; font-size: 11px; font-weight: 700; letter-spacing: 1px; }
QLabel#muted { color: %muted%; }
QLabel#big { font-size: 26px; font-weight: 700; }
QLabel#tr { font-size: 19px; font-weight: 600; }
QLabel#en { color: %muted%; font-size: 14px; }
QPushButton { background: %card2%; border: 1px solid %line%; border-radius: 8px; padding: 7px 14px; font-weight: 600; }
QPushButton:hover { border-color: %accent%; }
QPushButton:disabled { color: %dim%; border-color: %line%; }
QPushButton#primary { background: %accent%; border: none; color: white; padding: 10px 18px; }
QPushButton#primary:hover { background: %accent2%; }
QPushButton#primary:disabled { background: %card2%; color: %dim%; }
QPushButton#danger { background: transparent; border: 1px solid %err%; color: %err%; }
QPushButton#stepper { padding: 4px 0; min-width: 30px; max-width: 30px; font-size: 15px; }
QComboBox, QLineEdit { background: %card2%; border: 1px solid %line%; border-radius: 8px; padding: 6px 10px; min-height: 22px; }
QComboBox { padding-right: 30px; }
QComboBox QAbstractItemView::item { min-height: 28px; padding: 2px 8px; }
QComboBox:focus, QLineEdit:focus { border-color: %accent%; }
QComboBox QAbstractItemView { background: %card2%; border: 1px solid %line%; selection-background-color: %accent%; outline: none; }
QComboBox::drop-down { border: none; width: 22px; subcontrol-origin: padding; subcontrol-position: center right; right: 8px; }
QComboBox::down-arrow { image: url(:/ui/arrow_down.png); width: 12px; height: 8px; }
QSlider::groove:horizontal { height: 4px; background: %line%; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %accent%; border-radius: 2px; }
QSlider::handle:horizontal { background: white; border: 2px solid %accent%; width: 14px; height: 14px; margin: -6px 0; border-radius: 9px; }
QToolTip { background: %card2%; color: %text%; border: 1px solid %line%; }
)";

}  // namespace

// Copies the sheet piece by piece: the text before a placeholder, then its value, then on from
// behind it. Inserted values are not searched for placeholders again. A name that the map lacks
// makes its operator[] throw std::out_of_range, so each %name% in SHEET needs an entry in both
// themes.
QString build_qss(const ColourMap& colours) {
    static const QRegularExpression entry(QStringLiteral("%(\\w+)%"));
    const QString sheet = QString::fromUtf8(SHEET);
    QString out;
    qsizetype from = 0;
    for (auto it = entry.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        // `from` is the end of the last placeholder. In "a %bg% b" the match spans 2 to 6: this
        // copies "a ", the value follows, and `from` becomes 6.
        out += sheet.mid(from, m.capturedStart() - from);
        out += colours[m.captured(1).toStdString()];
        from = m.capturedEnd();
    }
    // The rest behind the last placeholder; without it the sheet would lose its closing rules.
    // With no placeholder at all `from` is still 0 and this is the whole sheet.
    out += sheet.mid(from);
    return out;
}

// The static is filled on the first call. If C() throws because init() has not run, it stays
// unfilled and the next call tries again.
const QString& QSS() {
    static const QString sheet = build_qss(C());
    return sheet;
}

// setColor() without a colour group sets the active, inactive and disabled groups alike, so the
// dimmed look of disabled controls comes from the sheet's :disabled rules, not from here.
QPalette build_palette(const ColourMap& c) {
    QPalette p;
    p.setColor(QPalette::Window, c.color("bg"));
    p.setColor(QPalette::WindowText, c.color("text"));
    p.setColor(QPalette::Base, c.color("card2"));
    p.setColor(QPalette::Text, c.color("text"));
    p.setColor(QPalette::Button, c.color("card2"));
    p.setColor(QPalette::ButtonText, c.color("text"));
    p.setColor(QPalette::Highlight, c.color("accent"));
    // White in both themes, as on the sheet's primary button, because the accent lies behind it.
    p.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    p.setColor(QPalette::ToolTipBase, c.color("card2"));
    p.setColor(QPalette::ToolTipText, c.color("text"));
    return p;
}

void apply_theme(QApplication& app) {
    app.setPalette(build_palette(C()));
    app.setStyleSheet(QSS());
}

// The sheet spells the family out in its first rule, so SHEET_FONT has to stay equal to that text
// for the substitution to apply.
void substitute_fonts() {
    QFont::insertSubstitution(QString::fromLatin1(SHEET_FONT), QString::fromLatin1(SUBSTITUTE_FONT));
}

}  // namespace tirven::ui
