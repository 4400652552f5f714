/*
 * Items are grouped into rows by their vertical position, each row is joined left to right into
 * one text, and is_interface_row decides whether the whole row goes. The sorting works on indices,
 * so the items that remain keep the order they came in.
 */
#include "text/interface_row.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tirven::text {

bool is_interface_row(const QString& row) {
    static const QRegularExpression word(QStringLiteral("^(?:[A-Z]\\.)?[A-Z][A-Za-z]{0,9}$"));
    const QStringList words = row.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 4) return false;
    return std::all_of(words.begin(), words.end(), [](const QString& w) { return word.match(w).hasMatch(); });
}

std::vector<OcrItem> without_interface_rows(std::vector<OcrItem> items) {
    std::vector<std::vector<std::size_t>> rows;
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return items[a].y_centre < items[b].y_centre; });
    for (std::size_t i : order) {
        // Measured against the row's first, topmost item, so a row can't drift downwards item by
        // item. With height 20, a centre at 109 joins a row begun at 100, and one at 110 opens a
        // new row.
        if (!rows.empty() && std::abs(items[i].y_centre - items[rows.back().front()].y_centre) < items[i].height / 2)
            rows.back().push_back(i);
        else
            rows.push_back({i});
    }
    std::vector<bool> drop(items.size(), false);
    for (auto& row : rows) {
        std::sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) { return items[a].x_left < items[b].x_left; });
        QStringList parts;
        for (std::size_t i : row) parts << items[i].text;
        if (is_interface_row(parts.join(u' ')))
            for (std::size_t i : row) drop[i] = true;
    }
    std::vector<OcrItem> kept;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(items[i]));
    return kept;
}

}  // namespace tirven::text
