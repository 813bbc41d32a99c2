#pragma once

#include "pipeline/HistoryPoint.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <string>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace brisvane {

/// One chart of the Convergence tab: a title and a note, a legend of its own, and one line per
/// label over the iterations. Lines are thinned to the plot's width: every pixel column keeps
/// its extremes, so a spike never disappears.
class ConvergenceChart final : public QWidget {
    Q_OBJECT

public:
    ConvergenceChart(QString title, QList<QColor> palette, QWidget* parent = nullptr);

    /// Replaces every line. `legendNames` are the legend's texts, one per label; the k-th label
    /// takes the palette's colour k, starting again after the last colour.
    void setSeries(const std::vector<std::string>& labels, const QList<QString>& legendNames,
                   const std::vector<HistoryPoint>& points);
    void setNote(const QString& note);

    QString note() const { return note_; }
    QList<QString> legendNames() const { return legendNames_; }
    /// The colour of each line, in label order.
    QList<QColor> lineColors() const;
    /// The points each line draws now (after thinning), in label order.
    QList<QList<QPointF>> drawnPoints() const;
    /// The axes' ranges: x low, x high, y low, y high.
    QList<double> axisRanges() const;
    /// How many marks the vertical axis has.
    int verticalMarks() const;
    QChartView* chartView() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Header;
    class Legend;

    void redraw();

    QString title_;
    QList<QColor> palette_;
    QString note_;
    QList<QString> legendNames_;
    std::vector<std::string> labels_;
    QList<QList<QPointF>> full_; // every point of every line, for thinning again on resize
    Header* header_ = nullptr;
    Legend* legend_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QValueAxis* xAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    QList<QLineSeries*> lines_;
    int thinnedForWidth_ = -1;
    int markedForHeight_ = -1; // the plot height the vertical axis's marks were chosen for
};

} // namespace brisvane
