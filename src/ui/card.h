#pragma once
// The framed panel that groups the rows of a page, with an optional upper-case title.
#include <QFrame>
#include <QString>
#include <QVBoxLayout>

namespace tirven::ui {

class Card : public QFrame {
    Q_OBJECT

public:
    // The title is shown upper-cased by the Unicode default rules, not the Turkish locale's:
    // "Diğer" shows DIĞER. No title label when `title` is empty.
    explicit Card(const QString& title = {});

    // The card's layout; callers add their rows to it, below the title.
    QVBoxLayout* lay() const { return lay_; }

private:
    QVBoxLayout* lay_;
};

}  // namespace tirven::ui
