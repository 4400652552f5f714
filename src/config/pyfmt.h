#pragma once
// Number and text formats of log messages and user texts: "%r" quoting and numbers that round
// halves to even and always use the decimal point, whatever the process's locale.
#include <QString>
#include <string>

namespace tirven::pyfmt {

// The quoted form of a text: single quotes unless the text holds ' and no ", backslash escapes
// for the quote, \\, \t, \n, \r and for characters that are not printable.
QString repr(const QString& text);

// The JSON string of a text as Python's json.dumps writes it: in double quotes, \" \\ \n \r \t \b \f
// escaped and the other control characters as \u00XX; with `ascii_only` every character after '~'
// also as \uXXXX (a surrogate pair above U+FFFF), else as itself in UTF-8.
std::string json_string(const QString& text, bool ascii_only);

// `value` with `digits` digits after the point, halves rounded to even on the exact binary value.
std::string fixed(double value, int digits);

// General notation ("%g"): at most `precision` significant digits, no trailing zeros or point,
// an exponent below 1e-4 and from 10^precision on (0.5, 1, 10, 1e+06, 1e-05).
std::string general(double value, int precision = 6);

// `value` rounded to `digits` decimals: the double nearest to fixed(value, digits).
double round_to(double value, int digits);

// The nearest integer, halves to even.
long long round_half_even(double value);

}  // namespace tirven::pyfmt
