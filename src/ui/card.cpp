#include "ui/card.h"

#include "ui/object_names.h"

#include <QLabel>

namespace tirven::ui {

Card::Card(const QString& title) : lay_(new QVBoxLayout(this)) {
    setObjectName(names::CARD);
    lay_->setContentsMargins(18, 16, 18, 16);
    lay_->setSpacing(10);
    if (title.isEmpty()) return;
    // QString::toUpper follows the locale-free Unicode mapping: "i" becomes "I", "ß" "SS".
    auto* heading = new QLabel(title.toUpper());
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(names::CARD_TITLE);
    lay_->addWidget(heading);
}

}  // namespace tirven::ui
