// The texts of the log header, the convergence header, the chart notes and legends, and the
// status line. Run under a German locale: every number must still read the C way.

#include "ui/panels/ChartSeries.h"
#include "ui/panels/ConvergenceHeader.h"
#include "ui/panels/LogFilter.h"
#include "ui/panels/LogFormatting.h"
#include "ui/panels/SeriesDecimation.h"
#include "ui/panels/StatusLine.h"
#include "ui/panels/SystemInfo.h"

#include <QTimeZone>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace brisvane {
namespace {

using namespace Qt::StringLiterals;

// Checks the functions that turn counts, values, run phases and messages into the texts, labels
// and axis ranges that the panel shows. They are called directly with plain values, with no widget
// or event loop, mostly through tables that pair an input with its exact result. The tables
// concentrate on the limits where a text changes form, such as singular and plural, fixed and
// scientific notation, or a message that just fits. Grouped numbers use a no-break space, which
// the expected texts write as an underscore.
const QString nbsp = QStringLiteral("\u00A0");
// Makes the no-break space visible in the tables: "1_234 lines" becomes 1234 with the space
// between 1 and 234, while the ordinary space before the word stays. An expected text passed
// through here can therefore not contain a real underscore.
QString withNbsp(const char* text) {
    return QString::fromUtf8(text).replace(u'_', nbsp);
}

TEST(LogFilter, KeepsTheLevelsOfEachFilter) {
    using L = LogStore::Level;
    QList<LogStore::Line> lines;
    for (L level : {L::info, L::ok, L::warn, L::error, L::su2, L::info}) {
        // The level's own name serves as the text, so the texts that come out show which levels
        // were kept and in what order. The second info line shows that later matches are kept too.
        lines.append({QUuid::createUuid(), LogStore::Line::rawValue(level), level, {}});
    }
    const struct {
        LogFilter filter;
        QStringList texts;
    } cases[] = {
        {LogFilter::all, {u"info"_s, u"ok"_s, u"warn"_s, u"error"_s, u"su2"_s, u"info"_s}},
        {LogFilter::info, {u"info"_s, u"ok"_s, u"info"_s}},
        {LogFilter::warn, {u"warn"_s}},
        {LogFilter::err, {u"error"_s}},
        {LogFilter::su2, {u"su2"_s}},
    };
    for (const auto& c : cases) {
        QStringList texts;
        for (const LogStore::Line& line : LogFilters::apply(c.filter, lines)) {
            texts << line.text;
        }
        EXPECT_EQ(texts, c.texts) << LogFilters::rawValue(c.filter).toStdString();
    }
    // `all` shares the caller's list instead of copying it.
    EXPECT_TRUE(LogFilters::apply(LogFilter::all, lines).isSharedWith(lines));
}

TEST(LogFilter, RawValuesReadBackExactly) {
    for (LogFilter filter : LogFilters::allCases) {
        EXPECT_EQ(LogFilters::fromRawValue(LogFilters::rawValue(filter)), filter);
    }
    // Reading is exact: other capitals, spaces around the word and an empty text give no filter.
    // "error" is the name of a level, and the filter for it goes by another one.
    for (const char* other : {"ALL", "error", " info", "", "warn "}) {
        EXPECT_FALSE(LogFilters::fromRawValue(QString::fromLatin1(other))) << other;
    }
}

// The singular is for exactly 1, so zero takes the plural. Grouping starts at four digits, and the
// auto-scroll part depends on the flag alone, even with no lines.
TEST(LogFormatting, HeaderCountsLinesWithGroupedDigits) {
    const struct {
        std::int64_t count;
        bool following;
        const char* text;
    } cases[] = {
        {0, false, "0 lines"},
        {0, true, "0 lines · auto-scroll"},
        {1, false, "1 line"},
        {2, false, "2 lines"},
        {12, true, "12 lines · auto-scroll"},
        {1000, false, "1_000 lines"},
        {1234567, false, "1_234_567 lines"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogFormatting::headerText(c.count, c.following), withNbsp(c.text)) << c.count;
    }
}

TEST(LogFormatting, TimeIsTwentyFourHourInTheLocalZone) {
    const QDateTime evening(QDate(2026, 3, 1), QTime(21, 5, 7), QTimeZone::systemTimeZone());
    EXPECT_EQ(LogFormatting::timeText(evening), QStringLiteral("21:05:07"));
    // The same instant given in UTC must read the same, so the function converts to local time
    // instead of printing the hours it is handed.
    EXPECT_EQ(LogFormatting::timeText(evening.toUTC()), QStringLiteral("21:05:07"));
}

// CL, CD and Cm come first in that fixed order, whatever the order of the input, and one of them
// is enough to leave out the rest. If none is there, the labels stay as they came. Case matters:
// "cl" is not CL, so it stays next to CSF.
TEST(ChartSeries, CoefficientLabelsPreferThePrimaryThree) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ChartSeries::coefficientLabels({"CD", "CSF", "CL"}), (V{"CL", "CD"}));
    EXPECT_EQ(ChartSeries::coefficientLabels({"Cm", "CD", "CL", "CEff"}), (V{"CL", "CD", "Cm"}));
    EXPECT_EQ(ChartSeries::coefficientLabels({"CSF", "CEff"}), (V{"CSF", "CEff"}));
    EXPECT_EQ(ChartSeries::coefficientLabels({"cl", "CSF"}), (V{"cl", "CSF"}));
    EXPECT_EQ(ChartSeries::coefficientLabels({}), V{});
}

// The spellings of nu are recognised without regard to case, and just between "rms[" and a closing
// bracket. Anything else passes through unchanged, such as the text that lacks its bracket.
TEST(ChartSeries, LegendNamesOfLabels) {
    const struct {
        const char* label;
        const char* shown;
    } direct[] = {
        {"rms[nu_tilde]", "rms[ν]"},
        {"rms[NU]", "rms[ν]"},
        {"rms[nu]", "rms[ν]"},
        {"rms[NuTilde]", "rms[ν]"},
        {"rms[P]", "rms[P]"},
        {"rms[]", "rms[]"},
        {"CL", "CL"},
        {"rms[nu", "rms[nu"},
    };
    for (const auto& c : direct) {
        EXPECT_EQ(ChartSeries::displayName(c.label), QString::fromUtf8(c.shown)) << c.label;
    }
    // What the history reader keeps of "rms[…]" columns, as the residual legend shows it.
    const struct {
        const char* label;
        const char* shown;
    } residuals[] = {
        {"P", "rms[P]"},        {"U", "rms[U]"}, {"nu_tilde", "rms[ν]"},
        {"Nu_Tilde", "rms[ν]"}, {"k", "rms[k]"},
    };
    for (const auto& c : residuals) {
        EXPECT_EQ(ChartSeries::residualDisplayName(c.label), QString::fromUtf8(c.shown)) << c.label;
    }
}

// The second argument sets the order of the parts, and two spaces separate them. Values are
// rounded to four decimals, so 0.02131 reads 0.0213.
TEST(ChartSeries, LatestSummaryFormatsByMagnitude) {
    using Pairs = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(ChartSeries::latestSummary(Pairs{{"CL", 0.3412}, {"CD", 0.02131}, {"Cm", -0.0123}},
                                         {"CL", "CD", "Cm"}),
              QStringLiteral("CL=0.3412  CD=0.0213  Cm=-0.0123"));
    // Four decimals serve for zero and for sizes from 0.0001 up to, but not including, 100.
    // Outside that the text turns to scientific notation: 99.99 stays fixed and 100 does not, and
    // 0.00005 would otherwise read 0.0001. The sign plays no part in the choice.
    const struct {
        double value;
        const char* text;
    } values[] = {
        {250, "X=2.500e+02"},     {-250, "X=-2.500e+02"}, {100, "X=1.000e+02"},
        {0.00005, "X=5.000e-05"}, {0.0001, "X=0.0001"},   {0, "X=0.0000"},
        {99.99, "X=99.9900"},
    };
    for (const auto& c : values) {
        EXPECT_EQ(ChartSeries::latestSummary(Pairs{{"X", c.value}}, {"X"}),
                  QString::fromLatin1(c.text))
            << c.value;
    }
    // The last value of a label counts; labels of the order without a value are skipped.
    EXPECT_EQ(ChartSeries::latestSummary(Pairs{{"CD", 1}, {"CD", 2}}, {"CL", "CD"}),
              QStringLiteral("CD=2.0000"));
    EXPECT_EQ(ChartSeries::latestSummary({}, {"CL"}), QString());
}

TEST(ConvergenceHeader, CountAndPhase) {
    // Without a count there is no text at all, even while the solver is running, so the header
    // does not show a phase on its own.
    EXPECT_EQ(ConvergenceHeader::text(RunPhase::idle(), std::nullopt), QString());
    EXPECT_EQ(ConvergenceHeader::text(RunPhase::solving(), std::nullopt), QString());
    // A count can be left from an earlier run, so each phase has to cope with one. Idle adds no
    // word to it, and meshing already reads as solving.
    const struct {
        RunPhase phase;
        std::int64_t count;
        const char* text;
    } cases[] = {
        {RunPhase::idle(), 5, "5 iter"},
        {RunPhase::meshing(), 1, "1 iter · solving"},
        {RunPhase::solving(), 42, "42 iter · solving"},
        {RunPhase::postProcessing(), 1234, "1_234 iter · processing"},
        {RunPhase::finished(true), 812, "812 iter · converged"},
        {RunPhase::finished(false), 812, "812 iter · not converged"},
        {RunPhase::failed("solver", "boom"), 3, "3 iter · failed"},
        {RunPhase::cancelled(), 3, "3 iter · cancelled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvergenceHeader::text(c.phase, c.count), withNbsp(c.text)) << c.text;
    }
}

// Sets the phase and leaves the other fields as they start out, so a case states just what it
// adds. Fields that are not set count as unknown.
StatusLine::Inputs inputs(RunPhase phase) {
    StatusLine::Inputs in;
    in.phase = std::move(phase);
    return in;
}

// The counter shows cells once they are known and facets until then. An idle line shows neither,
// which is why its 99 cells do not appear: the facets are part of its text instead.
TEST(StatusLine, TextToneAndCountersByPhase) {
    auto idleBody = inputs(RunPhase::idle());
    idleBody.facets = 12345;
    idleBody.cells = 99;
    auto solving = inputs(RunPhase::solving());
    // The iteration is printed as given, here 41 of 2000, so the caller has to count from 1.
    // Without an iteration, as in the early case below, the text is the plain "Solving…".
    solving.iteration = 41;
    solving.maxIterations = 2000;
    solving.cells = 1234567;
    auto solvingEarly = inputs(RunPhase::solving());
    solvingEarly.facets = 12;
    auto meshing = inputs(RunPhase::meshing());
    meshing.facets = 800;
    // A message of blanks and line breaks leaves nothing to show, so the text is "Failed" without
    // a separator hanging after it.
    auto failedBlank = inputs(RunPhase::failed("mesh", " \n\t\n"));
    auto notConverged = inputs(RunPhase::finished(false));
    auto cancelled = inputs(RunPhase::cancelled());
    cancelled.cells = 10;
    auto oneFacet = inputs(RunPhase::idle());
    oneFacet.facets = 1;
    auto meshingOneFacet = inputs(RunPhase::meshing());
    meshingOneFacet.facets = 1;

    const struct {
        QString name;
        StatusLine::Inputs in;
        const char* text;
        ChromeTone tone;
        QList<StatusCounter> counters;
    } cases[] = {
        {u"idle with body"_s, idleBody, "Ready · 12_345 facets", ChromeTone::ok, {}},
        {u"idle"_s, inputs(RunPhase::idle()), "Idle", ChromeTone::idle, {}},
        {u"idle with one facet"_s, oneFacet, "Ready · 1 facet", ChromeTone::ok, {}},
        {u"meshing one facet"_s,
         meshingOneFacet,
         "Meshing…",
         ChromeTone::run,
         {{u"1 facet"_s, false}}},
        {u"meshing"_s, meshing, "Meshing…", ChromeTone::run, {{withNbsp("800 facets"), false}}},
        {u"solving"_s,
         solving,
         "Solving · iter 41 / 2_000",
         ChromeTone::run,
         {{withNbsp("1_234_567 cells"), false}}},
        {u"solving early"_s, solvingEarly, "Solving…", ChromeTone::run, {{u"12 facets"_s, false}}},
        {u"post"_s, inputs(RunPhase::postProcessing()), "Processing results…", ChromeTone::run, {}},
        {u"cancelled"_s, cancelled, "Cancelled", ChromeTone::idle, {{u"10 cells"_s, false}}},
        {u"failed blank"_s, failedBlank, "Failed", ChromeTone::err, {}},
        {u"not converged"_s, notConverged, "Not converged", ChromeTone::warn, {}},
    };
    for (const auto& c : cases) {
        const StatusLine line = StatusLine::make(c.in);
        EXPECT_EQ(line.text, withNbsp(c.text)) << c.name.toStdString();
        EXPECT_EQ(line.tone, c.tone) << c.name.toStdString();
        EXPECT_EQ(line.counters, c.counters) << c.name.toStdString();
    }
}

TEST(StatusLine, FinishedRunShowsItsFigures) {
    auto in = inputs(RunPhase::finished(true));
    in.cells = 1500000;
    // The values are, in order, the seconds, the iterations, a figure the line does not show, the
    // cells, CL, CD and a flag. 63.27 seconds round to 63.3.
    in.summary = RunSummary{63.27, 812, 1000, 1500000, 0.51234, 0.0231, true};
    StatusLine line = StatusLine::make(in);
    EXPECT_EQ(line.text, withNbsp("Converged · 812 iter · 63.3 s"));
    EXPECT_EQ(line.tone, ChromeTone::ok);
    EXPECT_EQ(line.counters, (QList<StatusCounter>{{withNbsp("1_500_000 cells"), false},
                                                   {u"CL 0.5123"_s, true},
                                                   {u"CD 0.0231"_s, true},
                                                   {u"CL/CD 22.2"_s, true}}));

    // With neither cells nor an iteration count the line leaves those parts out instead of showing
    // a zero or a gap.
    in.cells.reset();
    in.summary = RunSummary{1.0, std::nullopt, 10, std::nullopt, 0.1, 0.04, true};
    line = StatusLine::make(in);
    EXPECT_EQ(line.text, QStringLiteral("Converged · 1.0 s"));
    EXPECT_EQ(line.counters,
              (QList<StatusCounter>{
                  {u"CL 0.1000"_s, true}, {u"CD 0.0400"_s, true}, {u"CL/CD 2.50"_s, true}}));

    // A drag of zero is a real value and is shown, but there is nothing to divide by, so the ratio
    // goes. Without CL it goes as well, whatever CD is.
    in.summary->cd = 0;
    EXPECT_EQ(StatusLine::make(in).counters,
              (QList<StatusCounter>{{u"CL 0.1000"_s, true}, {u"CD 0.0000"_s, true}}));
    in.summary->cl.reset();
    in.summary->cd = 0.5;
    EXPECT_EQ(StatusLine::make(in).counters, (QList<StatusCounter>{{u"CD 0.5000"_s, true}}));
}

// The function takes the first line that is not blank, cuts it at the first full stop followed by
// a space, removes stops at the end, and shortens what is still longer than the limit. The "1.2"
// stays whole because no space follows its point.
TEST(StatusLine, ShortMessageKeepsTheFirstClause) {
    const QString hundred =
        QStringLiteral("The solver stopped because the residual grew beyond any bound, "
                       "during iteration 4021: ; try again now!!");
    ASSERT_GE(hundred.size(), 100);
    const QString word70(70, QLatin1Char('x'));
    const QString exactly60 = QString(59, QLatin1Char('y')) + QLatin1Char('z');
    const struct {
        QString message;
        QString shortened;
    } cases[] = {
        {u"Solver diverged. Try a smaller CFL number."_s, u"Solver diverged"_s},
        {u"\nMesher exited with code 1.\nsee log"_s, u"Mesher exited with code 1"_s},
        {u"\r\n\u2028  Mesher failed...\r\nmore"_s, u"Mesher failed"_s},
        {u""_s, u""_s},
        {u" \t "_s, u""_s},
        {u"Ends with stops..."_s, u"Ends with stops"_s},
        {u"Version 1.2 is fine"_s, u"Version 1.2 is fine"_s},
        {hundred, u"The solver stopped because the residual grew beyond any…"_s},
        {u"The solver stopped because the residual grew beyond: ; · abc defghijklmnop"_s,
         u"The solver stopped because the residual grew beyond…"_s},
        {word70, QString(60, QLatin1Char('x')) + QStringLiteral("…")},
        {exactly60, exactly60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusLine::shortMessage(c.message, 60), c.shortened) << c.message.toStdString();
    }
    // Characters are grapheme clusters: an accent on its letter counts once.
    const QString accented =
        QString(60, QLatin1Char('e')).replace(QLatin1Char('e'), QStringLiteral("e\u0301"));
    EXPECT_EQ(StatusLine::shortMessage(accented, 60), accented);
    EXPECT_EQ(
        StatusLine::make(inputs(RunPhase::failed("solver", "Solver diverged. Try again."))).text,
        QStringLiteral("Failed · Solver diverged"));
}

// There is one entry per processor, so the first name is taken and the later ones are ignored.
// Spaces around it are removed, and a name of nothing but spaces counts as unknown, like a missing
// line.
TEST(SystemInfo, ChipNameFromTheFirstModelNameLine) {
    EXPECT_EQ(SystemInfo::chipNameFromCpuInfo("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                              "model name\t:  Intel(R) Xeon(R) CPU  \n"
                                              "processor\t: 1\nmodel name\t: Other\n"),
              QStringLiteral("Intel(R) Xeon(R) CPU"));
    EXPECT_EQ(SystemInfo::chipNameFromCpuInfo("processor\t: 0\nBogoMIPS\t: 50.00\n"), std::nullopt);
    EXPECT_EQ(SystemInfo::chipNameFromCpuInfo("model name\t:   \n"), std::nullopt);
    EXPECT_EQ(SystemInfo::chipNameFromCpuInfo(""), std::nullopt);
}

// An unknown part is left out together with its separator, so either one can stand alone and two
// unknowns give an empty text. Sizes are in decimal units: 512300000000 bytes divided by 10^9 are
// 512.3 GB.
TEST(SystemInfo, SummaryJoinsWhatIsKnown) {
    const QString chip = QStringLiteral("Ryzen");
    EXPECT_EQ(SystemInfo::summary(512300000000, chip), QStringLiteral("512.3 GB free · Ryzen"));
    EXPECT_EQ(SystemInfo::summary(512300000000, std::nullopt), QStringLiteral("512.3 GB free"));
    EXPECT_EQ(SystemInfo::summary(std::nullopt, chip), chip);
    EXPECT_EQ(SystemInfo::summary(std::nullopt, std::nullopt), QString());
    // These two ask the real file system. A folder that does not exist gives no value rather than
    // zero, so it cannot be mistaken for a full disk.
    EXPECT_TRUE(SystemInfo::availableCapacity("/").has_value());
    EXPECT_FALSE(SystemInfo::availableCapacity("/no/such/folder/anywhere").has_value());
}

TEST(SeriesDecimation, KeepsEndsAndExtremesOfEveryColumn) {
    QList<QPointF> points;
    for (int i = 0; i < 20000; ++i) {
        points.append(QPointF(i, std::sin(i * 0.01)));
    }
    // Far outside the sine's range of -1 to 1, one upwards and one downwards, so that keeping just
    // the maxima or just the minima would fail.
    points[12345].setY(50); // a spike must survive
    points[777].setY(-50);
    const QList<QPointF> kept = SeriesDecimation::decimate(points, 200);
    // 200 columns with a lowest and a highest point each are 400 points, and the first and last
    // point of the series may add two more.
    EXPECT_LE(kept.size(), 402);
    EXPECT_EQ(kept.front(), points.front());
    EXPECT_EQ(kept.back(), points.back());
    EXPECT_TRUE(kept.contains(points[12345]));
    EXPECT_TRUE(kept.contains(points[777]));
    for (qsizetype i = 1; i < kept.size(); ++i) {
        // Strictly rising x values show that the order is kept and that a point that is both an
        // extreme and an end, or both extremes of its column, is not listed twice.
        ASSERT_LT(kept[i - 1].x(), kept[i].x());
    }
    // Few points pass through; points a chart cannot place are dropped.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three points need no thinning, so this shows that the NaN is removed even when the list is
    // otherwise passed through.
    const QList<QPointF> few{{0, 1}, {1, nan}, {2, 3}};
    EXPECT_EQ(SeriesDecimation::decimate(few, 100), (QList<QPointF>{{0, 1}, {2, 3}}));
}

// A flat line is widened by a tenth of its size on both sides: -3 gives -3.3 to -2.7. Zero has no
// size to take a tenth of, so it gets -1 to 1. Infinity and minus infinity are what a search for
// the limits starts with, so with no points they remain and the range becomes 0 to 1.
TEST(SeriesDecimation, RangeIsNeverEmpty) {
    const double inf = std::numeric_limits<double>::infinity();
    using R = std::pair<double, double>;
    EXPECT_EQ(SeriesDecimation::paddedRange(2, 5), (R{2, 5}));
    EXPECT_EQ(SeriesDecimation::paddedRange(-3, -3), (R{-3.3, -2.7}));
    EXPECT_EQ(SeriesDecimation::paddedRange(0, 0), (R{-1, 1}));
    EXPECT_EQ(SeriesDecimation::paddedRange(inf, -inf), (R{0, 1}));
}

// The number of marks asked for is a wish, while the largest number allowed is binding. The ends
// move outwards to multiples of a round step: -10.47 to -0.7 with a step of 5 becomes -15 to 0,
// which is four marks. The value 1 << 30 stands for no limit.
TEST(SeriesDecimation, AxisMarksFallOnRoundNumbers) {
    const struct {
        double low, high;
        int desired;
        int most;
        double niceLow, niceHigh;
        int ticks;
    } cases[] = {
        {0, 19999, 5, 1 << 30, 0, 20000, 5},
        {-10.47, -0.7, 4, 1 << 30, -15, 0, 4},
        {0.0211, 0.0512, 4, 1 << 30, 0.02, 0.06, 3},
        {-1, 1, 5, 1 << 30, -1, 1, 5},
        // A short plot: fewer marks, still round; the two ends where no round step fits.
        {-11, 4, 4, 4, -20, 10, 4},
        {-11, 4, 4, 3, -20, 20, 3},
        {-11, 4, 4, 2, -20, 20, 2},
        {-1, 1, 5, 0, -2, 2, 2},
    };
    for (const auto& c : cases) {
        const auto nice = SeriesDecimation::niceAxis(c.low, c.high, c.desired, c.most);
        // Multiples of a step such as 0.02 are not exact in floating point, hence the small
        // tolerance.
        EXPECT_NEAR(nice.low, c.niceLow, 1e-12) << c.low;
        EXPECT_NEAR(nice.high, c.niceHigh, 1e-12) << c.high;
        EXPECT_EQ(nice.ticks, c.ticks) << c.low << " " << c.high;
        // Whatever the number of marks, the axis must still cover the data, or the ends of a line
        // would fall outside the plot.
        EXPECT_LE(nice.low, c.low);
        EXPECT_GE(nice.high, c.high);
    }
}

} // namespace
} // namespace brisvane
