#pragma once
// What a run takes from the settings document: stored rectangles, their size text, and timer
// lengths in milliseconds.
#include "config/settings.h"

#include <QRect>
#include <QString>
#include <optional>

namespace tirven::ui {

// A stored [x, y, width, height]: four finite numbers within int with a positive size, cut to
// integers; anything else (none, an empty list, a hand-edited value) is no rectangle.
std::optional<QRect> stored_rect(const config::Json& value);

// "1720 × 140 px" from a stored rectangle's width and height as written; "Seçilmedi" without one.
QString area_text(const config::Json& value);

// `seconds` × 1000 cut toward zero, within 0 .. INT_MAX for a timer; NaN gives 0.
int timer_ms(double seconds);

}  // namespace tirven::ui
