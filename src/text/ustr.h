#pragma once
// Python-style string helpers on QString that count code points, not UTF-16 units.
// A lone surrogate counts as one code point of its own.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace tirven::ustr {

// White space as Python's str.isspace() sees it, as inclusive ranges.
inline constexpr std::array<std::pair<char32_t, char32_t>, 10> SPACE_RANGES{{
    {0x09, 0x0D},
    {0x1C, 0x20},
    {0x85, 0x85},
    {0xA0, 0xA0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

// Character properties.
bool is_space(char32_t c);
bool is_upper(char32_t c);  // Unicode Uppercase property
bool is_lower(char32_t c);  // Unicode Lowercase property
bool is_alpha(char32_t c);  // any Unicode letter

// Code points of a text and back.
std::u32string code_points(QStringView s);
QString from_code_points(std::u32string_view cps);

qsizetype len(QStringView s);
// s[start:stop] with Python's negative indices and clamping.
QString slice(QStringView s, std::optional<qsizetype> start, std::optional<qsizetype> stop = std::nullopt);

// str.isupper(): at least one cased character and no lower-case (or title-case) one.
bool isupper(QStringView s);
// str.islower(): at least one cased character and no upper-case (or title-case) one.
bool islower(QStringView s);
qsizetype count_alpha(QStringView s);

// Full Unicode case mapping (one character may become several).
QString lower(const QString& s);
QString upper(const QString& s);

// Without chars: white space. With chars: any of those code points.
QString strip(QStringView s);
QString lstrip(QStringView s);
QString rstrip(QStringView s);
QString strip(QStringView s, QStringView chars);
QString lstrip(QStringView s, QStringView chars);
QString rstrip(QStringView s, QStringView chars);

// str.split(): cut at runs of white space, no empty pieces.
QStringList split(QStringView s);
// str.splitlines(keepends).
QStringList splitlines(QStringView s, bool keepends = false);

}  // namespace tirven::ustr
