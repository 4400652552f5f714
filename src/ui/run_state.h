#pragma once
// The program's state as the side bar's badge and the in-game panel show it, in one colour
// language: loading amber, ready blue, running green, an error red.
#include <QString>

namespace tirven::ui {

enum class RunState { Loading, Ready, Running, Failed };

struct StateLook {
    QString text;
    QString colour;  // "#RRGGBB" of the theme in force
};

StateLook look(RunState state);

}  // namespace tirven::ui
