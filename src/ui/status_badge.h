#pragma once
// The side menu's state indicator: a coloured dot and a bold state text on a rounded surface.
#include <QLabel>
#include <QWidget>

namespace tirven::ui {

class StatusBadge : public QWidget {
    Q_OBJECT

public:
    StatusBadge();

    // Shows `text` (plain text) after a dot of `color`, a style-sheet colour such as C()["ok"].
    void set(const QString& text, const QString& color);

    QLabel* dot() const { return dot_; }
    QLabel* text() const { return text_; }

private:
    QLabel* dot_;
    QLabel* text_;
};

}  // namespace tirven::ui
