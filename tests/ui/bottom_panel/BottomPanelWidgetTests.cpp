// The log's model and follow rule, the panel's model and header, the convergence charts and the
// status bar, on real widgets (offscreen).

#include "core/models/SimulationParameters.h"
#include "core/models/SimulationResult.h"
#include "pipeline/HistoryStore.h"
#include "ui/design/BrandColors.h"
#include "ui/design/BrandSegmentedControl.h"
#include "ui/design/FilterChip.h"
#include "ui/design/StyledButton.h"
#include "ui/panels/BottomPanel.h"
#include "ui/panels/BottomPanelModel.h"
#include "ui/panels/ConvergenceChart.h"
#include "ui/panels/HistoryChartsView.h"
#include "ui/panels/LogLineDelegate.h"
#include "ui/panels/LogListModel.h"
#include "ui/panels/LogPanel.h"
#include "ui/panels/MeshFixtures.h"
#include "ui/panels/StatusBar.h"
#include "ui/panels/TestRunState.h"

#include <QApplication>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brisvane {
namespace {

using namespace Qt::StringLiterals;
using Level = LogStore::Level;
using Tab = BottomPanelModel::Tab;

// Feeds log lines, iteration histories and run phases into the stores and models, then checks what
// the widgets on top of them show. Data goes from a store through its model to the panel, the
// charts or the status bar, and clicks and scrolling travel back into the panel's model. Log rows
// and layout changes arrive with a later event-loop turn, so those tests call settle() between a
// change and its check. The line helper numbers its lines and picks the level from the number
// modulo 8: four su2 and one each of info, ok, warn and error, which is where the expected counts
// come from.
void appendLines(LogStore& store, int count, int firstNumber = 0) {
    static constexpr Level cycle[] = {Level::info, Level::su2,  Level::su2, Level::ok,
                                      Level::su2,  Level::warn, Level::su2, Level::error};
    for (int i = 0; i < count; ++i) {
        const int n = firstNumber + i;
        store.append(u"line %1"_s.arg(n), cycle[n % 8]);
    }
}

// Handling one event can queue another, such as a layout after an insertion, so the loop is run
// several times. It does not wait for anything that is not yet pending.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// The filter counts follow from the cycle of eight levels. 96 lines are 12 full cycles, so warn
// and err keep 12 rows each, su2 keeps 4 * 12 = 48, and info keeps 24 because it takes in the ok
// lines as well.
TEST(LogListModel, RowsOfEachFilterFollowTheStore) {
    LogStore store({});
    appendLines(store, 80);
    LogListModel model(&store);
    EXPECT_EQ(model.rowCount(), 80);

    // The spy starts after the first 80 lines, so it counts just the second batch. Sixteen appends
    // must reach the views as a single insertion, or a busy solver would make them lay out once
    // per line.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    appendLines(store, 16, 80);
    EXPECT_EQ(model.rowCount(), 80) << "rows arrive with the next event-loop turn";
    settle();
    EXPECT_EQ(model.rowCount(), 96);
    EXPECT_EQ(inserted.size(), 1) << "one insertion per turn";

    const struct {
        LogFilter filter;
        int rows;
        const char* lastText;
    } cases[] = {
        {LogFilter::info, 24, "line 91"}, {LogFilter::warn, 12, "line 93"},
        {LogFilter::err, 12, "line 95"},  {LogFilter::su2, 48, "line 94"},
        {LogFilter::all, 96, "line 95"},
    };
    for (const auto& c : cases) {
        model.setFilter(c.filter);
        EXPECT_EQ(model.rowCount(), c.rows);
        EXPECT_EQ(model.index(c.rows - 1).data().toString(), QString::fromLatin1(c.lastText));
    }
    // Rows that arrive under a filter are indexed for the others too.
    model.setFilter(LogFilter::err);
    appendLines(store, 8, 96);
    settle();
    EXPECT_EQ(model.rowCount(), 13);
    model.setFilter(LogFilter::su2);
    EXPECT_EQ(model.rowCount(), 52);
}

// The store is filled to the point where one more line makes it drop its oldest ones. From then on
// the rows point at lines that have moved, so an insertion cannot describe the change and the
// model has to reset.
TEST(LogListModel, AStoreThatDropsItsOldestLinesResetsTheRows) {
    LogStore store({});
    LogListModel model(&store);
    model.setFilter(LogFilter::warn);
    appendLines(store, int(LogStore::lineCapacity + LogStore::trimStep));
    settle();
    // Counted before the trim, under the warn filter, to prove further down that the dropped
    // warnings have left this filter's rows too.
    const int before = model.rowCount();
    model.setFilter(LogFilter::all);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    appendLines(store, 1, 0);
    // Until the reset arrives, rows that point at moved lines show nothing.
    EXPECT_FALSE(model.index(model.rowCount() - 1).data().isValid());
    settle();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), int(store.lines().size()));
    // The store puts one line in place of those it dropped, and that line states how many are
    // gone. The expected text is built from the store's own count, so the test does not depend on
    // the size of a trim.
    EXPECT_EQ(model.index(0).data().toString(), LogStore::droppedLine(store.droppedLines()));
    EXPECT_EQ(model.index(model.rowCount() - 1).data().toString(), u"line 0"_s);
    // The dropped line is a warning: the warn filter starts with it.
    model.setFilter(LogFilter::warn);
    EXPECT_LT(model.rowCount(), before);
    EXPECT_EQ(model.index(0).data().toString(), LogStore::droppedLine(store.droppedLines()));
}

// A panel over 400 lines, far more than 240 pixels can show, so there is room to scroll. Members
// are built in declaration order: the model needs the store and the panel needs the model, so keep
// that order.
struct FollowFixture : ::testing::Test {
    LogStore store{{}};
    LogListModel model{&store};
    LogPanel panel{&model};
    // Records each value the panel reports for its follow flag, in order. An empty list therefore
    // means that nothing wrote the flag, which is stronger than finding the flag unchanged.
    QList<bool> writes;

    void SetUp() override {
        appendLines(store, 400);
        settle();
        // Connected before the panel is shown, so a write caused by the first layout would be
        // recorded as well and would fail the tests that expect none.
        QObject::connect(&panel, &LogPanel::followingWritten,
                         [this](bool following) { writes << following; });
        panel.resize(600, 240);
        panel.show();
        settle();
    }
    int lastRow() const { return model.rowCount() - 1; }
};

TEST_F(FollowFixture, FollowsUntilTheUserScrollsAwayAndResumesAtTheEnd) {
    ASSERT_TRUE(panel.isFollowing());
    EXPECT_EQ(panel.bottomRow(), lastRow());

    appendLines(store, 10, 400);
    settle();
    EXPECT_EQ(panel.bottomRow(), lastRow()) << "new lines come into view while following";

    // Moving the scroll bar stands for the user scrolling. 200 pixels is several rows, enough to
    // take the end of the list out of reach of the rule that resumes following.
    panel.verticalScrollBar()->setValue(panel.verticalScrollBar()->value() - 200);
    EXPECT_EQ(writes, QList<bool>{false});
    const int reading = panel.verticalScrollBar()->value();
    appendLines(store, 10, 410);
    settle();
    EXPECT_EQ(panel.verticalScrollBar()->value(), reading) << "a reader is not moved";
    EXPECT_FALSE(panel.isFollowing());

    // Scrolling back until the second-to-last row touches the bottom edge resumes following.
    QScrollBar* bar = panel.verticalScrollBar();
    const int rowHeight = panel.visualRect(model.index(0)).height();
    // One and a half rows short of the end, the bottom edge of the view cuts through the middle of
    // the second-to-last row. That is already enough to resume, and the panel then covers the
    // remaining distance itself.
    bar->setValue(bar->maximum() - rowHeight - rowHeight / 2);
    ASSERT_EQ(panel.bottomRow(), lastRow());
    // The jump to the end moves the scroll bar too, but it must not report the flag a second time:
    // the list holds one false and one true.
    EXPECT_EQ(writes, (QList<bool>{false, true}));
    EXPECT_EQ(bar->value(), bar->maximum()) << "and jumps to the last row";
}

// A resize moves the scroll bar and changes which row is lowest, just as scrolling does. The panel
// has to tell the two apart, or making the window smaller would silently stop the log from
// following.
TEST_F(FollowFixture, ResizingNeverChangesTheFlag) {
    panel.resize(600, 120);
    settle();
    panel.resize(900, 500);
    settle();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(panel.bottomRow(), lastRow());

    panel.verticalScrollBar()->setValue(0);
    // Scrolling to the top wrote false, as it should. Clearing the list leaves just what the two
    // resizes below might add.
    writes.clear();
    panel.resize(600, 100);
    settle();
    panel.resize(600, 3000); // taller than the list: the end is in view, yet nobody scrolled
    settle();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(panel.isFollowing());
}

// Rows of the message colour's pixels in a band of the panel's image: the wrapped lines drawn.
int inkRows(const QImage& image, QRect band, const QColor& ink) {
    int rows = 0;
    for (int y = band.top(); y <= band.bottom() && y < image.height(); ++y) {
        for (int x = band.left(); x <= band.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                    std::abs(c.blue() - ink.blue()) <
                60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// Covers the ways a message can need more than one line: wrapping between words, line breaks of
// its own, and a run of 400 letters with no place to break. Heights are checked first, then the
// drawn pixels, because a row can have the right height and still lack its last line.
TEST(LogPanelRows, LongAndMultiLineMessagesWrapAndAreNeverCut) {
    LogStore store({});
    store.append(u"short"_s, Level::info);
    store.append(QString(u"word "_s).repeated(60).trimmed(), Level::info);
    store.append(u"first\nsecond\nthird"_s, Level::info);
    store.append(QString(u"x"_s).repeated(400), Level::info); // no place to break: anywhere
    LogListModel model(&store);
    LogPanel panel(&model);
    panel.resize(700, 400);
    panel.show();
    settle();
    const int one = LogLineDelegate::rowHeight();
    // A single-line row is the text line plus 3 pixels above and 3 below, so taking off 6 leaves
    // the height of the line itself.
    const int line = one - 6;
    const int column = LogLineDelegate::messageWidth(panel.viewport()->width());
    const auto height = [&](int row) {
        return panel.visualRect(model.index(row)).height();
    };

    EXPECT_EQ(height(0), one);
    EXPECT_EQ(height(2), 3 * line + 2 * 6 + 6) << "three lines, 6 px apart";
    for (int row : {1, 3}) {
        EXPECT_GT(height(row), 2 * line) << row;
        // The delegate computes the height from the text and the column width alone. Agreement
        // with the view shows that the view laid the row out with the width its viewport really
        // has.
        EXPECT_EQ(height(row),
                  LogLineDelegate::rowHeight(model.index(row).data().toString(), column));
    }
    // Every line of the multi-line message is drawn in its row, in the message's colour.
    const QImage image = panel.viewport()->grab().toImage();
    const QRect row2 = panel.visualRect(model.index(2));
    // The message column starts 152 pixels into the row. Leaving out what lies to its left keeps
    // other text of the row from being counted as message ink.
    const QRect message(row2.left() + 152, row2.top(), column, row2.height());
    EXPECT_GE(
        inkRows(image, message.adjusted(0, 3 + 2 * (line + 6), 0, 0), Brand::statusInfo.resolved()),
        line / 3)
        << "the third line is drawn";
    // The last line of each wrapped message is drawn in its row too: nothing is cut.
    for (int row : {1, 3}) {
        const QRect rect = panel.visualRect(model.index(row));
        // Turns the height formula round. A row of n lines is n * line + (n - 1) * 6 + 6 pixels
        // high; without the padding of 6 and with one more gap of 6 that is n * (line + 6). With a
        // line of 14 pixels, a row of 60 gives 60 / 20 = 3 lines.
        const int lines = (rect.height() - 6 + 6) / (line + 6);
        const QRect last(rect.left() + 152, rect.top() + 3 + (lines - 1) * (line + 6), column,
                         line);
        EXPECT_GE(inkRows(image, last, Brand::statusInfo.resolved()), line / 3) << row;
    }

    // A narrower panel lays the rows out again: the long line takes more lines.
    const int wide = height(1);
    panel.resize(450, 400);
    settle();
    EXPECT_GT(height(1), wide);
    EXPECT_EQ(height(1),
              LogLineDelegate::rowHeight(model.index(1).data().toString(),
                                         LogLineDelegate::messageWidth(panel.viewport()->width())));
}

// The reading flag records that the user is looking at particular log lines. It is set by choosing
// a different filter or by showLog(), and cleared by picking the convergence tab; the panel later
// consults it before bringing the charts forward.
TEST(BottomPanelModel, FilterAndShowLogRules) {
    BottomPanelModel model;
    QSignalSpy follow(&model, &BottomPanelModel::isFollowingLogChanged);
    model.setFollowingLog(false);
    // Choosing the filter that is already active changes no rows, but it still turns following
    // back on. It does not count as reading an issue.
    model.setFilter(LogFilter::all); // the chip already selected
    EXPECT_TRUE(model.isFollowingLog());
    EXPECT_FALSE(model.isReadingIssue());

    model.setFilter(LogFilter::err);
    EXPECT_TRUE(model.isReadingIssue());
    // Going back to every line keeps the flag: the user is still in the log, and just leaving the
    // tab ends the reading.
    model.setFilter(LogFilter::all);
    EXPECT_TRUE(model.isReadingIssue());
    model.pickTab(Tab::convergence);
    EXPECT_FALSE(model.isReadingIssue());

    const struct {
        std::optional<Level> level;
        LogFilter filter;
    } cases[] = {
        {Level::info, LogFilter::info}, {Level::ok, LogFilter::info},
        {Level::warn, LogFilter::warn}, {Level::error, LogFilter::err},
        {Level::su2, LogFilter::su2},   {std::nullopt, LogFilter::all},
    };
    for (const auto& c : cases) {
        // Every property is first put in the opposite state, so showLog() has to write each one
        // itself, whatever the case before left behind. Without a level it shows every line, and
        // even that counts as reading.
        model.setVisible(false);
        model.setTab(Tab::convergence);
        model.setReadingIssue(false);
        model.setFollowingLog(false);
        model.showLog(c.level);
        EXPECT_EQ(model.filter(), c.filter);
        EXPECT_EQ(model.tab(), Tab::log);
        EXPECT_TRUE(model.isVisible());
        EXPECT_TRUE(model.isReadingIssue());
        EXPECT_TRUE(model.isFollowingLog());
    }
}

// The whole panel with its real stores and a run state the tests set by hand. The panel keeps
// pointers to the members above it, so it is declared last and thereby destroyed first.
struct PanelFixture : ::testing::Test {
    BottomPanelModel model;
    LogStore store{{}};
    HistoryStore history;
    test::TestRunState run;
    std::unique_ptr<BottomPanel> panel;

    void SetUp() override {
        // 1234 lines need a digit group in the header. They are 154 full cycles and two lines
        // over, an info and an su2, so the warn filter shows 154 rows.
        appendLines(store, 1234);
        panel = std::make_unique<BottomPanel>(&model, &store, &history, &run);
        panel->resize(1000, 228);
        panel->show();
        settle();
    }
};

TEST_F(PanelFixture, HeaderCountsTheShownLinesAndChipsSetTheFilter) {
    EXPECT_EQ(panel->rightText(), u"1\u00A0234 lines \u00B7 auto-scroll"_s);
    FilterChip* warn = panel->filterChips()[2];
    EXPECT_EQ(warn->toolTip(), u"Show only warn lines"_s);
    EXPECT_EQ(panel->filterChips()[0]->toolTip(), u"Show every line"_s);
    QTest::mouseClick(warn, Qt::LeftButton);
    settle();
    EXPECT_EQ(model.filter(), LogFilter::warn);
    EXPECT_TRUE(warn->isSelected());
    EXPECT_FALSE(panel->filterChips()[0]->isSelected());
    EXPECT_EQ(panel->rightText(), u"154 lines \u00B7 auto-scroll"_s);

    // Scrolling in the log has to travel from the panel into the model and back out to the header,
    // which drops its auto-scroll part once the model no longer follows.
    panel->logPanel()->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_FALSE(model.isFollowingLog());
    EXPECT_EQ(panel->rightText(), u"154 lines"_s);
}

TEST_F(PanelFixture, ConvergenceTabHidesTheChipsAndCountsIterations) {
    QTest::mouseClick(panel->tabSwitch()->segments()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(model.tab(), Tab::convergence);
    // The chips may be hidden one by one or together with a parent widget. Either way of doing it
    // passes.
    EXPECT_TRUE(panel->filterChips()[0]->isHidden() ||
                !panel->filterChips()[0]->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->rightText(), QString()) << "before any run";

    run.setPhase(RunPhase::solving());
    // Iterations are numbered from 0, so a last point at 41 means 42 iterations. The points
    // between are absent, which shows that the count comes from the number of the last iteration
    // and not from how many points there are.
    history.replace({{{"P", 0, -1.0}, {"P", 41, -2.0}}, {}, {"P"}, {}});
    settle();
    EXPECT_EQ(panel->rightText(), u"42 iter \u00B7 solving"_s);

    RunSummary summary;
    // The summary's count differs from the history's 42 on purpose: after the run the summary
    // wins, and once its count is taken away the header falls back to the history.
    summary.iterations = 1234;
    run.setSummary(summary);
    run.setPhase(RunPhase::finished(true));
    settle();
    EXPECT_EQ(panel->rightText(), u"1\u00A0234 iter \u00B7 converged"_s);
    summary.iterations.reset();
    run.setSummary(summary);
    settle();
    EXPECT_EQ(panel->rightText(), u"42 iter \u00B7 converged"_s);

    model.showLog(Level::warn);
    settle();
    EXPECT_TRUE(panel->filterChips()[0]->isVisibleTo(panel.get()));
}

TEST_F(PanelFixture, TheHeaderTextKeepsItsGapWhenThePanelIsNarrow) {
    // The header laid out as narrow as it allows: only the fixed gaps are left.
    QWidget* header = panel->rightLabel()->parentWidget();
    const auto gap = [&](QWidget* before) {
        header->layout()->invalidate();
        // Laying out at the minimum width leaves no spare room for a stretch to hide a missing
        // gap. The cached sizes are dropped first, so the minimum reflects the current tab.
        header->layout()->setGeometry(QRect(0, 0, header->minimumSizeHint().width(), 28));
        const QRect left = before->geometry();
        // Uses left plus width because QRect::right() is one pixel less than the true edge, which
        // would make the gap come out one too large.
        return panel->rightLabel()->geometry().left() - (left.left() + left.width());
    };
    QWidget* chips = panel->filterChips().back()->parentWidget();
    EXPECT_EQ(gap(chips), 10 + 8 + 10) << "from the chips";
    model.pickTab(Tab::convergence);
    settle();
    EXPECT_EQ(gap(panel->tabSwitch()), 6 + 10 + 8 + 10) << "from the switch";
}

// No settle() is needed here: the tab changes within the call that replaces the history. What
// counts is the first content after an empty store, together with the reading flag.
TEST_F(PanelFixture, FirstHistoryBringsTheChartsForwardUnlessAnIssueIsRead) {
    const HistoryCSVReader::ParseResult first{{{"P", 0, -1.0}}, {}, {"P"}, {}};
    model.showLog(Level::error);
    history.replace(first);
    EXPECT_EQ(model.tab(), Tab::log) << "the user reads an error";

    // Emptying the history makes the next content a first one again, and runStarted() ends the
    // reading of the error from before. Now the same content does bring the charts forward.
    history.reset();
    model.runStarted();
    history.replace(first);
    EXPECT_EQ(model.tab(), Tab::convergence);

    // Later refreshes of the same run leave the user's choice alone.
    model.pickTab(Tab::log);
    history.replace({{{"P", 0, -1.0}, {"P", 1, -1.5}}, {}, {"P"}, {}});
    EXPECT_EQ(model.tab(), Tab::log);
}

// Builds a history with values that are easy to predict. Residual k starts at -k and falls by
// 0.001 per iteration, while coefficient k stays at 0.1 * (k + 1). Points are interleaved by
// iteration, so series k at iteration i sits at index i * (number of labels) + k.
HistoryCSVReader::ParseResult historyOf(int iterations, std::vector<std::string> residualLabels,
                                        std::vector<std::string> coefficientLabels) {
    HistoryCSVReader::ParseResult result;
    for (int i = 0; i < iterations; ++i) {
        for (std::size_t k = 0; k < residualLabels.size(); ++k) {
            result.residuals.push_back({residualLabels[k], i, -double(k) - i * 1e-3});
        }
        for (std::size_t k = 0; k < coefficientLabels.size(); ++k) {
            result.coefficients.push_back({coefficientLabels[k], i, 0.1 * double(k + 1)});
        }
    }
    // The labels are moved out last, because the loops above still read them.
    result.residualLabels = std::move(residualLabels);
    result.coefficientLabels = std::move(coefficientLabels);
    return result;
}

TEST(HistoryChartsView, ArrangementFollowsTheWidth) {
    HistoryStore history;
    HistoryChartsView view(&history);
    view.resize(1000, 300);
    view.show();
    settle();
    EXPECT_TRUE(view.isShowingEmptyState());

    history.replace(historyOf(3, {"P"}, {"CL"}));
    settle();
    ASSERT_FALSE(view.isShowingEmptyState());
    // The two charts stand side by side from 720 pixels on, and 719 is already too narrow. The
    // widths go up and down again, so the arrangement has to change in both directions.
    const struct {
        int width;
        bool sideBySide;
    } cases[] = {{720, true}, {719, false}, {1400, true}, {300, false}};
    for (const auto& c : cases) {
        view.resize(c.width, 400);
        settle();
        EXPECT_EQ(view.isSideBySide(), c.sideBySide) << c.width;
    }
    history.reset();
    settle();
    EXPECT_TRUE(view.isShowingEmptyState());
}

// CSF is in the history but not in the chart: once CL or CD is present, other coefficients are
// left out. CL comes first although the history lists it last, and takes the first colour.
TEST(HistoryChartsView, LinesLegendsAndNote) {
    HistoryStore history;
    HistoryChartsView view(&history);
    view.resize(1400, 228);
    view.show();
    history.replace(historyOf(5, {"P", "U", "V", "W", "nu_tilde", "k"}, {"CD", "CSF", "CL"}));
    settle();

    ConvergenceChart* residuals = view.residualChart();
    EXPECT_EQ(residuals->legendNames(),
              (QList<QString>{u"rms[P]"_s, u"rms[U]"_s, u"rms[V]"_s, u"rms[W]"_s, u"rms[\u03BD]"_s,
                              u"rms[k]"_s}));
    EXPECT_EQ(residuals->lineColors()[0], Brand::accentPrimary.resolved());
    EXPECT_EQ(residuals->note(), u"log\u2081\u2080(rms)"_s);

    ConvergenceChart* coefficients = view.coefficientChart();
    EXPECT_EQ(coefficients->legendNames(), (QList<QString>{u"CL"_s, u"CD"_s}));
    EXPECT_EQ(coefficients->lineColors(),
              (QList<QColor>{Brand::accentPrimary.resolved(), Brand::statusInfo.resolved()}));
    EXPECT_EQ(coefficients->note(), u"CL=0.3000  CD=0.1000"_s);
    const auto drawn = coefficients->drawnPoints();
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_EQ(drawn[0].size(), 5);
    // CL is the third label, so its value is 0.1 * 3, which is not exactly 0.3 in floating point.
    // QPointF compares with a tolerance, so the check still holds.
    EXPECT_EQ(drawn[0].back(), QPointF(4, 0.3));
}

// How far apart two colours are, summed over the channels.
int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

TEST(HistoryChartsView, EverySeriesOfATurbulentRunHasAColourAndAnEntryOfItsOwn) {
    // The seven residuals of a compressible SST run and two more, in a chart too narrow for one
    // legend row.
    const std::vector<std::string> labels{"Rho", "RhoU", "RhoV", "RhoW", "RhoE",
                                          "k",   "w",    "T",    "E"};
    for (const char* appearance : {"light", "dark"}) {
        // The override applies beyond this view, so it is set before the view is built and lifted
        // again after the loop, where later tests would otherwise inherit it.
        Brand::setAppearanceOverride(Brand::parseAppearance(QString::fromLatin1(appearance)));
        HistoryStore history;
        HistoryChartsView view(&history);
        view.resize(560, 228);
        view.show();
        history.replace(historyOf(5, labels, {"CL"}));
        settle();
        ConvergenceChart* residuals = view.residualChart();
        const QList<QColor> colors = residuals->lineColors();
        ASSERT_EQ(colors.size(), 9);
        for (qsizetype a = 0; a < colors.size(); ++a) {
            for (qsizetype b = a + 1; b < colors.size(); ++b) {
                // Compares each pair once, 36 pairs for nine series. The distance of more than 90
                // also makes the legend search below conclusive: a pixel within 12 of one colour
                // is at least 78 away from the others.
                EXPECT_GT(colourDistance(colors[a], colors[b]), 90)
                    << appearance << ": series " << a << " and " << b << " look alike";
            }
        }
        // Every entry's swatch is drawn, the first ones too.
        // Above the plot: the header and the legend.
        const QImage legend =
            residuals->grab(QRect(0, 0, residuals->width(), residuals->chartView()->y())).toImage();
        for (qsizetype k = 0; k < colors.size(); ++k) {
            bool found = false;
            for (int y = 0; y < legend.height() && !found; ++y) {
                for (int x = 0; x < legend.width() && !found; ++x) {
                    found = colourDistance(legend.pixelColor(x, y), colors[k]) < 12;
                }
            }
            EXPECT_TRUE(found) << appearance << ": no legend entry for series " << k;
        }
    }
    Brand::setAppearanceOverride(std::nullopt);
}

// A single iteration gives one x and one y value, so the plain minimum and maximum would coincide
// and leave the axis without extent. The ranges come as x low, x high, y low, y high, and the
// point has to lie inside.
TEST(HistoryChartsView, OnePointOrAFlatLineStillHasAnAxisRange) {
    HistoryStore history;
    HistoryChartsView view(&history);
    view.resize(800, 228);
    view.show();
    history.replace(historyOf(1, {"P"}, {"CL"}));
    settle();
    for (ConvergenceChart* chart : {view.residualChart(), view.coefficientChart()}) {
        const QList<double> range = chart->axisRanges();
        EXPECT_LT(range[0], range[1]);
        EXPECT_LT(range[2], range[3]);
        EXPECT_LE(range[2], chart->drawnPoints()[0][0].y());
        EXPECT_GE(range[3], chart->drawnPoints()[0][0].y());
    }
}

// The texts the chart draws for its axes' marks.
QStringList axisLabelTexts(const ConvergenceChart& chart) {
    QStringList texts;
    for (QGraphicsItem* item : chart.chartView()->scene()->items()) {
        // The scene holds lines, shapes and other items too, so the cast picks out the texts.
        // Hidden ones are skipped, since an axis may keep labels it does not show.
        if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
            texts << text->toPlainText();
        }
    }
    return texts;
}

TEST(HistoryChartsView, AxisMarksStayReadableInAShortPlot) {
    // A compressible run's seven residuals, from 4 down to -11, take two legend rows: in a
    // panel as low as a laptop's screen leaves it the plot is short, and its marks read "...".
    const std::vector<std::string> labels{"Rho", "RhoU", "RhoV", "RhoW", "RhoE", "P", "nu_tilde"};
    HistoryStore history;
    HistoryChartsView view(&history);
    view.resize(855, 260);
    view.show();
    HistoryCSVReader::ParseResult content = historyOf(120, labels, {"CD", "CL"});
    for (HistoryPoint& point : content.residuals) {
        // Replaces the helper's values with one straight line from 4 at iteration 0 to 4 - 15 =
        // -11 at iteration 119. This gives the vertical axis a wide range with labels of two
        // digits and a sign.
        point.value = 4.0 - 15.0 * point.iter / 119.0;
    }
    history.replace(std::move(content));
    settle();
    ConvergenceChart* residuals = view.residualChart();
    EXPECT_GE(residuals->verticalMarks(), 4) << "a roomy plot keeps its marks";
    // Steps through 25 heights from 260 down to 140, because a label may fit at one height and be
    // shortened a few pixels lower. An empty list of texts stops the test, as the check on them
    // would otherwise pass without looking at anything.
    for (int height = 260; height >= 140; height -= 5) {
        view.resize(855, height);
        settle();
        const QStringList texts = axisLabelTexts(*residuals);
        ASSERT_FALSE(texts.isEmpty()) << height;
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(u"..."_s) || text.contains(QChar(0x2026)))
                << height << ": " << text.toStdString();
        }
        EXPECT_GE(residuals->verticalMarks(), 2) << height;
    }
}

TEST(HistoryChartsView, LongSeriesAreThinnedToThePlotWidth) {
    HistoryStore history;
    HistoryChartsView view(&history);
    view.resize(1400, 228);
    view.show();
    auto content = historyOf(20000, {"P", "U"}, {"CL"});
    // Two residuals are interleaved, so P at iteration 15000 has index 2 * 15000. It stands alone
    // among small negative values, and plain skipping of points would most likely lose it.
    content.residuals[2 * 15000].value = 9; // a spike on P
    history.replace(std::move(content));
    settle();
    const auto drawn = view.residualChart()->drawnPoints();
    // The view is 1400 wide and holds two charts next to each other, so 700 is an upper estimate
    // for one plot. Two points per pixel column and the two ends give the limit of 1402.
    const int plotWidth = 700;
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_LT(drawn[0].size(), 2 * plotWidth + 2);
    EXPECT_TRUE(drawn[0].contains(QPointF(15000, 9)));
    EXPECT_EQ(drawn[0].back().x(), 19999);
}

struct StatusBarFixture : ::testing::Test {
    SimulationParameters parameters;
    HistoryStore history;
    test::TestRunState run;
    std::unique_ptr<StatusBar> bar;

    // The bar is sized but not shown. Its line follows the run, the mesh and the history directly,
    // so the tests on it need no event loop.
    void SetUp() override {
        bar = std::make_unique<StatusBar>(&run, &parameters, &history);
        bar->resize(1200, 26);
    }
};

// Walks one bar through a whole run. The result of a finished run describes the body it was run
// with, so loading another one makes it stale and the line goes back to what it says when idle.
TEST_F(StatusBarFixture, OutcomeGoesStaleWhenAnotherBodyLoads) {
    EXPECT_EQ(bar->line().text, u"Idle"_s);
    parameters.setMesh(test::boxSpanningMesh(12, 1, 1, 1));
    EXPECT_EQ(bar->line().text, u"Ready \u00B7 12 facets"_s);

    run.setPhase(RunPhase::solving());
    EXPECT_EQ(bar->line().text, u"Solving\u2026"_s);
    history.replace({{{"P", 0, -1.0}}, {}, {"P"}, {}});
    // The history's iteration 0 is shown as 1. The 200 is the limit the parameters start with.
    EXPECT_EQ(bar->line().text, u"Solving \u00B7 iter 1 / 200"_s);
    parameters.setMesh(test::boxSpanningMesh(5, 1, 1, 1)); // while active: not stale
    EXPECT_FALSE(bar->outcomeIsStale());

    RunSummary summary;
    summary.elapsedSeconds = 2;
    summary.iterations = 1;
    summary.cells = 4000;
    run.setSummary(summary);
    run.setPhase(RunPhase::finished(true));
    EXPECT_EQ(bar->line().text, u"Converged \u00B7 1 iter \u00B7 2.0 s"_s);
    // value(0) gives an empty counter if the list is empty, so a missing counter fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(bar->line().counters.value(0).text, u"4\u00A0000 cells"_s);

    parameters.setMesh(test::boxSpanningMesh(7, 1, 1, 1));
    EXPECT_TRUE(bar->outcomeIsStale());
    EXPECT_EQ(bar->line().text, u"Ready \u00B7 7 facets"_s);
    EXPECT_TRUE(bar->line().counters.isEmpty()) << "no cells while idle";

    // Starting the next run ends the staleness, since the line now describes that run and the
    // loaded body.
    run.setPhase(RunPhase::meshing());
    EXPECT_FALSE(bar->outcomeIsStale());
    EXPECT_EQ(bar->line().text, u"Meshing\u2026"_s);
}

TEST_F(StatusBarFixture, MachineTextMeasuresTheRunFolder) {
    bar->show();
    settle();
    const QString shown = bar->machineText();
    EXPECT_TRUE(shown.contains(u" free"_s)) << shown.toStdString();

    // A run that ends measures again, now the last result's folder.
    auto result = std::make_shared<SimulationResult>();
    // Free space cannot be read for a folder that does not exist, so the text loses that part. Its
    // absence proves that the bar measured again, and that it looked at the result's folder. The
    // result has to be set before the phase ends, as the end triggers the measuring.
    result->runDirectory = "/no/such/run/folder";
    parameters.setLastRunResult(result);
    run.setPhase(RunPhase::solving());
    run.setPhase(RunPhase::failed("solver", "x"));
    EXPECT_FALSE(bar->machineText().contains(u" free"_s)) << bar->machineText().toStdString();
}

} // namespace
} // namespace brisvane
