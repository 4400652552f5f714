/*
 * Pins down text and number formatting that follows Python's rules: quoting as in repr, JSON
 * string escapes, and rounding in which exact ties go to the even digit. Tables of inputs and
 * expected outputs drive the functions. The number tables run once per locale, because the C
 * library takes its decimal separator from process-wide state, which CLocale switches for one pass
 * and then puts back.
 */
#include "config/pyfmt.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace py = tirven::pyfmt;

namespace {

// The C library's locale for one scope, as a Qt application sets the user's locale.
class CLocale {
public:
    // A null name only queries the locale. The answer is copied into a string because the next
    // setlocale call may overwrite the buffer it points to. If the requested locale is missing,
    // setlocale returns null and changes nothing, and ok() tells the test.
    explicit CLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) { ok_ = std::setlocale(LC_ALL, name) != nullptr; }
    ~CLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace

TEST(PyFmt, Repr) {
    // Single quotes are the rule. An apostrophe alone switches to double quotes; with both kinds
    // present the single quotes return and the apostrophe is escaped. Printable non-ASCII text
    // stays, while control characters, special spaces and a lone surrogate become escapes.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", "'it\\'s \"x\"'"},
        {"a\\b", "'a\\\\b'"},
        {"tab\tnl\ncr\r", "'tab\\tnl\\ncr\\r'"},
        {QString::fromUtf8("Çeviri ığüş"), QString::fromUtf8("'Çeviri ığüş'")},
        {QString(QChar(0x1b)) + "x", "'\\x1bx'"},
        {QString(QChar(0xa0)), "'\\xa0'"},
        {QString(QChar(0x200b)), "'\\u200b'"},
        {QString(QChar(0x2028)), "'\\u2028'"},
        {QString::fromUtf8("😀"), QString::fromUtf8("'😀'")},
        {QString(QChar(0xd800)), "'\\ud800'"},
    };
    for (const auto& c : cases) EXPECT_EQ(py::repr(c.in), c.out) << c.in.toStdString();
}

TEST(PyFmt, JsonString) {
    struct Case {
        QString in;
        // The forms differ only outside printable ASCII: 0x7f is escaped in the first and raw in
        // the second, and U+1F600 becomes the surrogate pair d83d, de00 or four UTF-8 bytes.
        std::string ascii, utf8;
    };
    // The UTF-8 literals are split after \x9E and \xA7 because a hex escape swallows every hex
    // digit that follows, and the next letter is an "a".
    const Case cases[] = {
        {QString(), "\"\"", "\"\""},
        {QStringLiteral("a \"b\" \\ <i>&</i>"), "\"a \\\"b\\\" \\\\ <i>&</i>\"", "\"a \\\"b\\\" \\\\ <i>&</i>\""},
        {QStringLiteral("1\n2\r\t\b\f"), "\"1\\n2\\r\\t\\b\\f\"", "\"1\\n2\\r\\t\\b\\f\""},
        {QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), "\"\\u0001\\u001f\\u007f\"", "\"\\u0001\\u001f\x7f\""},
        {QStringLiteral("Şahin çabuk"), "\"\\u015eahin \\u00e7abuk\"",
         "\"\xC5\x9E"
         "ahin \xC3\xA7"
         "abuk\""},
        {QString::fromUcs4(U"\U0001F600"), "\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(py::json_string(c.in, true), c.ascii) << c.in.toStdString();
        EXPECT_EQ(py::json_string(c.in, false), c.utf8) << c.in.toStdString();
    }
}

TEST(PyFmt, HalvesRoundToEvenWithADecimalPointInEveryLocale) {
    for (const char* locale : {"C", "tr_TR.UTF-8", "de_DE.UTF-8"}) {
        CLocale scope(locale);
        // Going on without the locale would repeat the previous one's checks and prove nothing,
        // hence ASSERT.
        ASSERT_TRUE(scope.ok()) << locale << " is missing (Debian's locales-all)";
        SCOPED_TRACE(locale);
        // 2.25 and 0.125 are exact in binary, so they are real ties and go to 2.2 and 0.12. 2.35
        // is stored slightly above its decimal value and goes to 2.4.
        struct Fixed {
            double v;
            int digits;
            const char* out;
        } fixed[] = {{0.5, 0, "0"},
                     {1.5, 0, "2"},
                     {2.5, 0, "2"},
                     {12.5, 0, "12"},
                     {13.5, 0, "14"},
                     {2.25, 1, "2.2"},
                     {2.35, 1, "2.4"},
                     {0.125, 2, "0.12"},
                     {1234.5678, 1, "1234.6"},
                     {-0.5, 0, "-0"},
                     {3.0, 2, "3.00"},
                     {4.3, 1, "4.3"},
                     {0.1, 2, "0.10"},
                     {1e22, 0, "10000000000000000000000"},
                     {0.95, 2, "0.95"}};
        for (const auto& c : fixed) EXPECT_EQ(py::fixed(c.v, c.digits), c.out) << c.v;
        // Six significant digits without trailing zeros; the exponent form starts at a million and
        // below 0.0001.
        struct General {
            double v;
            const char* out;
        } general[] = {{0.5, "0.5"},     {1.0, "1"},         {10.0, "10"},         {8.0, "8"},
                       {11.9, "11.9"},   {0.1, "0.1"},       {123456.0, "123456"}, {1234567.0, "1.23457e+06"},
                       {1e-05, "1e-05"}, {0.0001, "0.0001"}, {-2.5, "-2.5"},       {0.0, "0"},
                       {2.675, "2.675"}};
        for (const auto& c : general) EXPECT_EQ(py::general(c.v), c.out) << c.v;
        // The stored value decides, not the decimal one in the source: 2.675 and 1.005 lie just
        // below the tie and round down, while 0.375 is an exact tie and goes to the even 0.38.
        struct Round {
            double v;
            int digits;
            double out;
        } round[] = {{2.675, 2, 2.67}, {0.125, 2, 0.12}, {0.375, 2, 0.38}, {1.005, 2, 1.0}, {4.25, 1, 4.2},
                     {4.75, 1, 4.8},   {8.04, 1, 8.0},   {-0.05, 1, -0.1}, {1.15, 0, 1.0},  {12.5, 0, 12.0}};
        for (const auto& c : round) EXPECT_EQ(py::round_to(c.v, c.digits), c.out) << c.v << " to " << c.digits;
        // NaN is unequal to itself, so it cannot stand in the table above.
        EXPECT_TRUE(std::isnan(py::round_to(std::numeric_limits<double>::quiet_NaN(), 2)));
    }
    EXPECT_EQ(py::round_half_even(0.5), 0);
    EXPECT_EQ(py::round_half_even(1.5), 2);
    EXPECT_EQ(py::round_half_even(2.5), 2);
    EXPECT_EQ(py::round_half_even(-2.5), -2);
    EXPECT_EQ(py::round_half_even(2.6), 3);
}
