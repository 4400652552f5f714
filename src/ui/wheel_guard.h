#pragma once
// Combo boxes and sliders that a wheel turned over a page would change by the way: each takes the
// wheel only once it has the focus, which it takes by a click or Tab only; until then the wheel
// goes on to the page under it, which scrolls.
class QWidget;

namespace tirven::ui {

// Guards every combo box and slider inside `root` (and `root` itself when it is one). Guarding a
// control twice changes nothing.
void guard_wheel(QWidget* root);

}  // namespace tirven::ui
