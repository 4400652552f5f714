/*
 * Formats strings and numbers as text without regard to the locale: quoted and escaped strings,
 * JSON strings, and decimals with a chosen number of digits. The number formatters share
 * to_text(), and round_to() rounds by way of the text that fixed() makes. Nothing is kept between
 * calls.
 */
#include "config/pyfmt.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace tirven::pyfmt {
namespace {

// The plain space is let through first, because its category would reject it along with the
// no-break space.
bool printable(char32_t cp) {
    if (cp == U' ') return true;
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space: return false;
    default: return true;
    }
}

QString hex_escape(char32_t cp) {
    if (cp <= 0xff) return QStringLiteral("\\x%1").arg(cp, 2, 16, QLatin1Char('0'));
    if (cp <= 0xffff) return QStringLiteral("\\u%1").arg(cp, 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(cp, 8, 16, QLatin1Char('0'));
}

}  // namespace

QString repr(const QString& text) {
    // Double quotes are chosen only for text with a single quote and no double one, so it's
    // becomes "it's". Text with both goes in single quotes, and its own single quotes are escaped.
    const QChar quote = text.contains(u'\'') && !text.contains(u'"') ? u'"' : u'\'';
    QString out = quote;
    const auto units = text.size();
    for (qsizetype i = 0; i < units; ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < units && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (cp == quote.unicode() || cp == U'\\') {
            out += u'\\';
            out += QChar(static_cast<char16_t>(cp));
        } else if (cp == U'\t') {
            out += QStringLiteral("\\t");
        } else if (cp == U'\n') {
            out += QStringLiteral("\\n");
        } else if (cp == U'\r') {
            out += QStringLiteral("\\r");
        } else if (!printable(cp)) {
            out += hex_escape(cp);
        } else {
            out += QString::fromUcs4(&cp, 1);
        }
    }
    out += quote;
    return out;
}

std::string json_string(const QString& text, bool ascii_only) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        default:
            if (u < 0x20 || (ascii_only && u > 0x7e))
                out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out.toStdString();
}

namespace {

std::string to_text(double value, std::chars_format format, int precision) {
    // A sign, 309 digits, the point and 60 decimals make 371 characters; the clamp in fixed()
    // keeps to that bound.
    char buf[400];  // the longest fixed text of a double with 60 decimals
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    if (ec != std::errc()) throw std::invalid_argument("number does not fit its text");
    return std::string(buf, end);
}

}  // namespace

std::string fixed(double value, int digits) {
    return to_text(value, std::chars_format::fixed, std::clamp(digits, 0, 60));
}

std::string general(double value, int precision) {
    return to_text(value, std::chars_format::general, std::clamp(precision, 1, 17));
}

// Rounds the exact binary value, not the number as typed: 2.675 is stored slightly below that, so
// two digits give 2.67. Negative digits count as 0, and infinities and NaN come back unchanged.
double round_to(double value, int digits) {
    if (!std::isfinite(value)) return value;
    const std::string text = fixed(value, digits);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. nearbyint follows the current
// rounding mode, so the mode is set for the call and the caller's is put back.
long long round_half_even(double value) {
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return static_cast<long long>(r);
}

}  // namespace tirven::pyfmt
