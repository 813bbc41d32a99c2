#include "ui/panels/ConvergenceChart.h"

#include "ui/design/BrandColors.h"
#include "ui/design/BrandMetrics.h"
#include "ui/design/TextMetrics.h"
#include "ui/panels/SeriesDecimation.h"

#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace brisvane {

// Title at the left, note at the right; a note too long for the row loses its beginning.
class ConvergenceChart::Header final : public QWidget {
public:
    Header(const ConvergenceChart* owner, QWidget* parent)
        : QWidget(parent)
        , owner_(owner) {
        setFixedHeight(QFontMetrics(Brand::Typeface::label()).height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont& titleFont = Brand::Typeface::label();
        painter.setFont(titleFont);
        painter.setPen(Brand::textSecondary.resolved());
        const int titleWidth = textWidth(titleFont, owner_->title_);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, owner_->title_);
        const QFont& noteFont = Brand::Typeface::monoSmall();
        const qreal room = std::max(0, width() - titleWidth - 8);
        painter.setFont(noteFont);
        painter.setPen(Brand::textTertiary.resolved());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                         elidedText(noteFont, owner_->note_, Qt::ElideLeft, room));
    }

private:
    const ConvergenceChart* owner_;
};

// Entries pushed to the trailing edge: a 14 × 2 capsule in the line's colour and its name. Every
// series keeps its entry: what does not fit on one row wraps onto the next, and a name wider
// than the whole legend is shortened in the middle.
class ConvergenceChart::Legend final : public QWidget {
public:
    Legend(const ConvergenceChart* owner, QWidget* parent)
        : QWidget(parent)
        , owner_(owner) {
        QFont legendFont = font();
        legendFont.setPixelSize(11);
        setFont(legendFont);
        setFixedHeight(rowHeight());
    }

    // The rows the entries need at the present width; the height follows them.
    void changed() {
        const int rows = int(std::max<std::size_t>(1, arrange(width()).size()));
        if (maximumHeight() != rows * rowHeight()) {
            setFixedHeight(rows * rowHeight());
        }
        update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        changed();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QList<QColor> colors = owner_->lineColors();
        const auto rows = arrange(width());
        int y = 0;
        for (const Row& row : rows) {
            int x = width() - row.width;
            for (const Entry& entry : row.entries) {
                QPainterPath capsule;
                capsule.addRoundedRect(QRectF(x, y + (rowHeight() - 2) / 2, swatch, 2), 1, 1);
                painter.fillPath(capsule, colors.value(entry.series));
                x += swatch + gap;
                painter.setPen(Brand::textSecondary.resolved());
                painter.drawText(QRect(x, y, entry.nameWidth, rowHeight()), Qt::AlignVCenter,
                                 entry.name);
                x += entry.nameWidth + spacing;
            }
            y += rowHeight();
        }
    }

private:
    static constexpr int swatch = 14;
    static constexpr int gap = 5;
    static constexpr int spacing = 12;

    struct Entry {
        qsizetype series;
        QString name;
        int nameWidth;
    };
    struct Row {
        std::vector<Entry> entries;
        int width = 0;
    };

    int rowHeight() const { return QFontMetrics(font()).height() + 2; }

    // Entries in series order, filling each row before the next.
    std::vector<Row> arrange(int width) const {
        const QFontMetrics metrics(font());
        std::vector<Row> rows;
        for (qsizetype k = 0; k < owner_->legendNames_.size(); ++k) {
            QString name = owner_->legendNames_[k];
            int nameWidth = metrics.horizontalAdvance(name);
            if (swatch + gap + nameWidth > width) {
                name = metrics.elidedText(name, Qt::ElideMiddle, std::max(0, width - swatch - gap));
                nameWidth = metrics.horizontalAdvance(name);
            }
            const int entryWidth = swatch + gap + nameWidth;
            if (rows.empty() || rows.back().width + spacing + entryWidth > width) {
                rows.emplace_back();
            } else {
                rows.back().width += spacing;
            }
            rows.back().entries.push_back({k, name, nameWidth});
            rows.back().width += entryWidth;
        }
        return rows;
    }

    const ConvergenceChart* owner_;
};

namespace {

// Qt Charts shortens a mark of a vertical axis to "..." once the plot's height over the marks,
// less the padding above and below each, is under the mark's text: a short plot (a low
// window, a legend on two rows) gets fewer marks instead.
int marksFitting(double plotHeight) {
    if (!(plotHeight > 0)) {
        return 1 << 30; // not laid out yet
    }
    constexpr double padding = 16; // Qt's label padding and the text's margins, both sides
    const double room = QFontMetricsF(Brand::Typeface::monoSmall()).height() + padding;
    return std::max(2, int(plotHeight / room));
}

void styleAxis(QValueAxis* axis, int tickCount) {
    axis->setTickCount(tickCount);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setLabelsFont(Brand::Typeface::monoSmall());
    axis->setLabelsColor(Brand::textTertiary.resolved());
    axis->setGridLineColor(Brand::borderSubtle.resolved());
    axis->setLineVisible(false);
    axis->setTitleVisible(false);
}

} // namespace

ConvergenceChart::ConvergenceChart(QString title, QList<QColor> palette, QWidget* parent)
    : QWidget(parent)
    , title_(std::move(title))
    , palette_(std::move(palette)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    header_ = new Header(this, this);
    legend_ = new Legend(this, this);
    chart_ = new QChart();
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setBackgroundRoundness(0);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    xAxis_ = new QValueAxis(chart_);
    yAxis_ = new QValueAxis(chart_);
    styleAxis(xAxis_, 5);
    styleAxis(yAxis_, 4);
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setStyleSheet(QStringLiteral("background: transparent"));
    view_->setMinimumHeight(80);
    layout->addWidget(header_);
    layout->addWidget(legend_);
    layout->addWidget(view_, 1);
}

QList<QColor> ConvergenceChart::lineColors() const {
    QList<QColor> colors;
    for (std::size_t k = 0; k < labels_.size(); ++k) {
        colors << palette_[qsizetype(k % std::size_t(palette_.size()))];
    }
    return colors;
}

void ConvergenceChart::setNote(const QString& note) {
    if (note != note_) {
        note_ = note;
        header_->update();
    }
}

void ConvergenceChart::setSeries(const std::vector<std::string>& labels,
                                 const QList<QString>& legendNames,
                                 const std::vector<HistoryPoint>& points) {
    std::unordered_map<std::string, qsizetype> slotOf;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        slotOf.emplace(labels[k], qsizetype(k));
    }
    QList<QList<QPointF>> full(qsizetype(labels.size()));
    for (const HistoryPoint& point : points) {
        const auto found = slotOf.find(point.label);
        if (found != slotOf.end()) {
            full[found->second].append(QPointF(double(point.iter), point.value));
        }
    }
    if (labels != labels_) {
        chart_->removeAllSeries();
        lines_.clear();
        labels_ = labels;
        const QList<QColor> colors = lineColors();
        for (std::size_t k = 0; k < labels.size(); ++k) {
            auto* line = new QLineSeries();
            line->setName(QString::fromStdString(labels[k]));
            QPen pen(colors[qsizetype(k)], 1.4);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::FlatCap);
            pen.setMiterLimit(10);
            line->setPen(pen);
            chart_->addSeries(line);
            line->attachAxis(xAxis_);
            line->attachAxis(yAxis_);
            lines_ << line;
        }
    }
    const bool namesChanged = legendNames != legendNames_;
    legendNames_ = legendNames;
    full_ = std::move(full);
    thinnedForWidth_ = -1;
    redraw();
    if (namesChanged) {
        legend_->changed();
    } else {
        legend_->update();
    }
}

void ConvergenceChart::redraw() {
    const int columns = std::max(1, int(chart_->plotArea().width()));
    thinnedForWidth_ = columns;
    double xLow = std::numeric_limits<double>::infinity();
    double xHigh = -xLow;
    double yLow = xLow;
    double yHigh = -xLow;
    QList<QList<QPointF>> thinned;
    for (const QList<QPointF>& points : full_) {
        thinned << SeriesDecimation::decimate(points, columns);
        for (const QPointF& point : thinned.back()) {
            xLow = std::min(xLow, point.x());
            xHigh = std::max(xHigh, point.x());
            yLow = std::min(yLow, point.y());
            yHigh = std::max(yHigh, point.y());
        }
    }
    // Axes first, each set once: every change of range recomputes every line's geometry.
    const auto setAxis = [](QValueAxis* axis, std::pair<double, double> range, int desired,
                            int most) {
        const auto nice = SeriesDecimation::niceAxis(range.first, range.second, desired, most);
        if (axis->tickCount() != nice.ticks) {
            axis->setTickCount(nice.ticks);
        }
        if (axis->min() != nice.low || axis->max() != nice.high) {
            axis->setRange(nice.low, nice.high);
        }
    };
    markedForHeight_ = int(chart_->plotArea().height());
    setAxis(xAxis_, SeriesDecimation::paddedRange(xLow, xHigh), 5, 1 << 30);
    setAxis(yAxis_, SeriesDecimation::paddedRange(yLow, yHigh), 4, marksFitting(markedForHeight_));
    for (qsizetype k = 0; k < lines_.size(); ++k) {
        // A line through one point draws nothing: mark the point itself.
        lines_[k]->setPointsVisible(thinned[k].size() == 1);
        lines_[k]->replace(thinned[k]);
    }
}

QList<QList<QPointF>> ConvergenceChart::drawnPoints() const {
    QList<QList<QPointF>> drawn;
    for (QLineSeries* line : lines_) {
        drawn << line->points();
    }
    return drawn;
}

QList<double> ConvergenceChart::axisRanges() const {
    return {xAxis_->min(), xAxis_->max(), yAxis_->min(), yAxis_->max()};
}

int ConvergenceChart::verticalMarks() const {
    return yAxis_->tickCount();
}

void ConvergenceChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The plot area settles with the chart's layout; thin and mark again once it has.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (int(chart_->plotArea().width()) != thinnedForWidth_ ||
                int(chart_->plotArea().height()) != markedForHeight_) {
                redraw();
            }
        },
        Qt::QueuedConnection);
}

} // namespace brisvane
