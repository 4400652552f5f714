#include "config/pyfmt.h"

#include <gtest/gtest.h>

namespace py = tirven::pyfmt;

TEST(PyFmt, Repr) {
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

TEST(PyFmt, HalvesRoundToEven) {
    struct Case {
        double v;
        int digits;
        const char* out;
    } cases[] = {{0.5, 0, "0"}, {1.5, 0, "2"}, {2.5, 0, "2"}, {2.25, 1, "2.2"}, {2.35, 1, "2.4"},
                 {0.125, 2, "0.12"}, {1234.5678, 1, "1234.6"}, {-0.5, 0, "-0"}, {3.0, 2, "3.00"}};
    for (const auto& c : cases) EXPECT_EQ(py::fixed(c.v, c.digits), c.out) << c.v;
    EXPECT_EQ(py::round_half_even(0.5), 0);
    EXPECT_EQ(py::round_half_even(1.5), 2);
    EXPECT_EQ(py::round_half_even(2.5), 2);
    EXPECT_EQ(py::round_half_even(-2.5), -2);
    EXPECT_EQ(py::round_half_even(2.6), 3);
}
