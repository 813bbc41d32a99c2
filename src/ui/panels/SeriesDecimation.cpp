#include "ui/panels/SeriesDecimation.h"

#include <algorithm>
#include <cmath>

namespace brisvane::SeriesDecimation {

QList<QPointF> decimate(const QList<QPointF>& points, int columns) {
    QList<QPointF> finite;
    finite.reserve(points.size());
    for (const QPointF& point : points) {
        if (std::isfinite(point.x()) && std::isfinite(point.y())) {
            finite.append(point);
        }
    }
    columns = std::max(columns, 1);
    if (finite.size() <= qsizetype(columns) * 2) {
        return finite;
    }
    const double first = finite.front().x();
    const double span = finite.back().x() - first;
    if (!(span > 0)) {
        return finite;
    }
    QList<QPointF> kept;
    kept.reserve(qsizetype(columns) * 2 + 2);
    qsizetype i = 0;
    while (i < finite.size()) {
        const int column = std::min(columns - 1, int((finite[i].x() - first) / span * columns));
        qsizetype lowest = i;
        qsizetype highest = i;
        while (i < finite.size() &&
               std::min(columns - 1, int((finite[i].x() - first) / span * columns)) == column) {
            if (finite[i].y() < finite[lowest].y()) {
                lowest = i;
            }
            if (finite[i].y() > finite[highest].y()) {
                highest = i;
            }
            ++i;
        }
        // The column's low and high in x order draw the same pixels as all of its points.
        for (qsizetype pick : {std::min(lowest, highest), std::max(lowest, highest)}) {
            if (kept.isEmpty() || kept.back() != finite[pick]) {
                kept.append(finite[pick]);
            }
        }
    }
    // The line still starts and ends where the series does.
    if (kept.front() != finite.front()) {
        kept.prepend(finite.front());
    }
    if (kept.back() != finite.back()) {
        kept.append(finite.back());
    }
    return kept;
}

std::pair<double, double> paddedRange(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        return {0.0, 1.0};
    }
    if (high > low) {
        return {low, high};
    }
    // One value: a span of 10 % of its size either side, or ±1 around zero.
    const double pad = low == 0 ? 1.0 : std::fabs(low) * 0.1;
    return {low - pad, high + pad};
}

namespace {

NiceAxis roundMarks(double low, double high, int desiredTicks) {
    desiredTicks = std::max(desiredTicks, 2);
    const double rough = (high - low) / (desiredTicks - 1);
    if (!(rough > 0) || !std::isfinite(rough)) {
        return {low, high, desiredTicks};
    }
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / magnitude;
    const double step = (fraction <= 1   ? 1
                         : fraction <= 2 ? 2
                         : fraction <= 5 ? 5
                                         : 10) *
                        magnitude;
    const double niceLow = std::floor(low / step) * step;
    const double niceHigh = std::ceil(high / step) * step;
    const int ticks = int(std::lround((niceHigh - niceLow) / step)) + 1;
    return {niceLow, niceHigh, std::max(ticks, 2)};
}

} // namespace

NiceAxis niceAxis(double low, double high, int desiredTicks, int mostTicks) {
    mostTicks = std::max(mostTicks, 2);
    for (int desired = std::max(desiredTicks, 2);; --desired) {
        const NiceAxis axis = roundMarks(low, high, desired);
        if (axis.ticks <= mostTicks) {
            return axis;
        }
        if (desired == 2) {
            return {axis.low, axis.high, 2};
        }
    }
}

} // namespace brisvane::SeriesDecimation
