#pragma once
// Checks a text function against a table of inputs and wanted results.
#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <utility>

namespace tirven::testing {

using Pairs = std::initializer_list<std::pair<QString, QString>>;

inline void expect_table(QString (*fn)(const QString&), Pairs cases) {
    for (const auto& [in, want] : cases) EXPECT_EQ(fn(in), want) << "input: " << in.toStdString();
}

}  // namespace tirven::testing
