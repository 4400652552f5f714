#pragma once
// Rows of a game's own buttons: the quick menu that a visual novel shows under its dialogue
// ("Back  History  Skip  Auto  Save  Prefs") is part of the picture, not a line.
#include "text/ocr_types.h"

#include <QString>

#include <vector>

namespace tirven::text {

// True for a row of at least four words, each a capitalised word of at most ten letters or a
// one-letter prefix with a dot ("Q.Save"), with nothing else: no sentence punctuation, no numbers.
bool is_interface_row(const QString& row);

// `items` without those that make up an interface row. A row is the items whose centres lie within
// half an item's height of each other, read left to right.
std::vector<OcrItem> without_interface_rows(std::vector<OcrItem> items);

}  // namespace tirven::text
