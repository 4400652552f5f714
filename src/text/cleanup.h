#pragma once
// Clean-up of recognised text: OCR repairs, interface remnants, web addresses, joining of items.
#include "text/ocr_types.h"

#include <QString>

#include <span>

namespace tirven::text {

// Repairs characters and the usual OCR confusions of one box text.
QString clean(const QString& text);
// Removes every white-space-delimited token that holds a web address.
QString strip_urls(const QString& text);

struct JoinedLine {
    QString text;
    double score = 0.0;
};
// Joins items in reading order (14 px rows, then x_left), with the character-weighted mean confidence.
JoinedLine join_lines(std::span<const OcrItem> items);

namespace detail {

// Drops interface remnants (scores, counters, short capital tags, symbols) from the ends of a line,
// but not a number of the sentence: one that ends it ("10!", "$200.") or begins it ("1984 was").
QString strip_junk_tokens(const QString& text);
// Is token a number that begins the sentence: a word follows in lower case ("1984 was"), or it
// carries a currency or unit sign ("$200 buys")?
bool starts_sentence_number(const QString& token, const QString& next);
// Is token a number that ends the sentence ("10!", "5.") or carries a currency or unit sign ("$200")?
bool ends_sentence_number(const QString& token);
// At least one letter, and letters at least half of the characters other than spaces.
bool box_ok(const QString& text);
// A coordinate as a sort key: not a number sorts last, so the order stays a strict weak order.
double sort_key(double v);

}  // namespace detail

}  // namespace tirven::text
