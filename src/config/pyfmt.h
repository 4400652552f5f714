#pragma once
// Number and text formats of the log messages: "%r" quoting and round-half-even numbers.
#include <QString>
#include <string>

namespace tirven::pyfmt {

// The quoted form of a text: single quotes unless the text holds ' and no ", backslash escapes
// for the quote, \\, \t, \n, \r and for characters that are not printable.
QString repr(const QString& text);

// `value` with `digits` digits after the point, halves rounded to even on the exact binary value.
std::string fixed(double value, int digits);

// The nearest integer, halves to even.
long long round_half_even(double value);

}  // namespace tirven::pyfmt
