#pragma once
// The PC mode page's rows in one table: the card each sits in, its texts, its control and the
// setting it shows. The page builds its cards from it, row by row in order; a switch, slider or
// choice reads its setting through the row's section and key and hands each change on under them.
// A setting that the program only stores and reads is one row here.
#include <QString>

#include <span>

namespace tirven::ui {

enum class PcCard { Text, Box, Time, Other };  // in the page's order

enum class PcControl {
    Switch,    // a Toggle of a truth value
    Slider,    // a SliderRow of a number
    Choice,    // a combo box of a text, its entries' data the stored texts
    Position,  // the combo box of the overlay's position beside its "Alanı çiz" button
    Colour,    // a swatch of a colour name; painted and stored by the handlers
    Button,    // a push button of no setting, its text also its tool tip
    AreaPick,  // the second area's pick button; the stored area's size under the row's text
};

struct PcEntry {
    const char* text;  // UTF-8
    const char* data;
};

struct PcRow {
    PcCard card;
    PcControl control;
    const char* section = "";  // "overlay", "watch", or "" for the top level
    const char* key = "";      // empty for a button
    const char* text = "";     // the row's text, UTF-8
    const char* hint = "";     // under the row, UTF-8; empty for none
    // Stored by a handler of its own (through the page's field); the page hands on none of its changes.
    bool own_handler = false;
    const char* button = "";  // a button's text, UTF-8
    // A slider: positions lo..hi, each worth `scale` setting units, its value label made by `format`;
    // an integer setting is read and handed on as whole numbers.
    int lo = 0, hi = 0;
    double scale = 1.0;
    bool integer = false;
    QString (*format)(double) = nullptr;
    std::span<const PcEntry> entries = {};  // a choice's
};

std::span<const PcRow> pc_rows();

// The card's title, as the page shows it.
QString card_title(PcCard card);

}  // namespace tirven::ui
