#include "ui/status_badge.h"

#include "ui/theme.h"

#include <QHBoxLayout>

namespace tirven::ui {

StatusBadge::StatusBadge() : dot_(new QLabel(QStringLiteral("●"))), text_(new QLabel) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(12, 8, 12, 8);
    text_->setTextFormat(Qt::PlainText);
    text_->setStyleSheet(QStringLiteral("font-weight:600"));
    lay->addWidget(dot_);
    lay->addWidget(text_, 1);
    // No selector: the rule cascades to both labels. A QWidget subclass paints a style-sheet
    // background only with this attribute; without it the margins would show the parent.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background:") + C()["card2"] + QStringLiteral(";border-radius:8px"));
}

void StatusBadge::set(const QString& text, const QString& color) {
    dot_->setStyleSheet(QStringLiteral("color:") + color + QStringLiteral(";background:transparent"));
    text_->setText(text);
}

}  // namespace tirven::ui
