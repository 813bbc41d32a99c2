#pragma once

#include <QList>
#include <QPointF>

#include <utility>

namespace brisvane::SeriesDecimation {

/// At most 2 points per column of `columns` over the points' x span, plus the two ends: each
/// column keeps its lowest and highest point in x order, so no peak disappears.
/// Points must come in increasing x; fewer points than that pass through unchanged. Non-finite
/// values are dropped (a chart cannot place them).
QList<QPointF> decimate(const QList<QPointF>& points, int columns);

/// The axis range of `values` as (low, high); a single value or a constant series gets a span
/// around it so the axis is never empty, and no finite value gives (0, 1).
std::pair<double, double> paddedRange(double low, double high);

/// An axis over (low, high) widened to round marks: a step of 1, 2 or 5 times a power of ten
/// giving about `desiredTicks` marks, and never more than `mostTicks` (at least 2): fewer are
/// asked for while the round step gives too many, and where even two asked give too many, the
/// widened axis keeps only its two ends. Returns the new low, high and mark count.
struct NiceAxis {
    double low;
    double high;
    int ticks;
};
NiceAxis niceAxis(double low, double high, int desiredTicks, int mostTicks = 1 << 30);

} // namespace brisvane::SeriesDecimation
