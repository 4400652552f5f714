/*
 * Turns raw settings values into ones a run can use, with bad input answered by no rectangle or a
 * zero length.
 */
#include "ui/run_values.h"

#include <climits>
#include <cmath>

namespace tirven::ui {

std::optional<QRect> stored_rect(const config::Json& value) {
    if (!value.is_array() || value.size() != 4) return std::nullopt;
    int v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const config::Json& n = value[i];
        if (!n.is_number()) return std::nullopt;
        // Cut before the checks, so a width of 0.9 becomes 0 and is refused below, while 1720.9 is
        // kept as 1720.
        const double d = std::trunc(n.get<double>());
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
        v[i] = static_cast<int>(d);
    }
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QString area_text(const config::Json& value) {
    if (!stored_rect(value)) return QStringLiteral("Seçilmedi");
    // The JSON numbers are printed as written, so a stored 1720.5 shows its fraction although the
    // rectangle has 1720.
    return QString::fromStdString(value[2].dump() + " × " + value[3].dump() + " px");
}

int timer_ms(double seconds) {
    const double ms = std::trunc(seconds * 1000.0);
    // Negated so that NaN, which fails every comparison, also ends here.
    if (!(ms > 0)) return 0;
    return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace tirven::ui
