#include "ViewportFixture.h"
#include "core/models/LogStore.h"
#include "core/models/RequestHub.h"
#include "ui/design/BrandColors.h"
#include "ui/design/BrandMetrics.h"
#include "ui/design/BusyIndicator.h"
#include "ui/design/StyledButton.h"
#include "ui/design/TextMetrics.h"
#include "ui/viewport/CpLegendView.h"
#include "ui/viewport/ViewportDrop.h"
#include "ui/viewport/ViewportInfoCard.h"
#include "ui/viewport/ViewportOrientCard.h"
#include "ui/viewport/ViewportStatusCards.h"
#include "ui/viewport/ViewportViewControl.h"
#include "ui/viewport/ViewportWelcomeCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace brisvane {
namespace {

using test::ViewportFixture;
using Card = ViewportStatus::Card;

/// Whether `w` is on screen once the screen's transitions have ended.
bool visible(const QWidget* w) {
    test::finishAnimations(*w->window());
    return w->isVisibleTo(w->parentWidget());
}

TEST(ViewportScreenTest, OverlaysFollowTheModels) {
    ViewportFixture f;
    // Nothing loaded: only the welcome card.
    EXPECT_TRUE(visible(f.view.welcomeCard()));
    EXPECT_EQ(f.view.topLeftCardKind(), Card::none);
    EXPECT_FALSE(visible(f.view.viewControl()));
    EXPECT_FALSE(visible(f.view.legend()));

    // The first file loading hides the welcome card and shows the loading card.
    f.parameters.setLoadingFileName(QStringLiteral("wing.stl"));
    EXPECT_FALSE(visible(f.view.welcomeCard()));
    EXPECT_TRUE(visible(f.view.loadingCard()));
    EXPECT_EQ(f.view.loadingCard()->text(), QStringLiteral("Loading wing.stl…"));
    EXPECT_FALSE(visible(f.view.viewControl()));

    f.parameters.setLoadingFileName(std::nullopt);
    f.loadMesh();
    EXPECT_FALSE(visible(f.view.loadingCard()));
    EXPECT_EQ(f.view.topLeftCardKind(), Card::geometry);
    EXPECT_TRUE(visible(f.view.viewControl()));
    const auto& rows = f.view.geometryCard()->rows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], (CardRowModel{"File", "body.stl"}));
    EXPECT_EQ(rows[1], (CardRowModel{"Facets", "12"}));
    EXPECT_EQ(rows[2].label, "Bounding box");

    // A run shows the solver card; history iteration 0 counts as iteration 1.
    ViewportRunState run;
    run.phase = RunPhase::solving();
    run.maxIterations = 50;
    f.view.setRunState(run);
    EXPECT_EQ(f.view.topLeftCardKind(), Card::solver);
    f.view.setHistory({0, -3.5, 0.4, 0.03});
    EXPECT_EQ(f.view.solverLine()->text(), QStringLiteral("Iter 1 / 50"));
    EXPECT_EQ(f.view.rate().latestIteration, 1);
    EXPECT_EQ(f.view.solverCard()->rows()[1], (CardRowModel{"CL", "0.4000"}));

    // A finished run with the colour map on: result card and a Cp legend.
    run.phase = RunPhase::finished(true);
    run.inputName = "body.stl";
    f.view.setRunState(run);
    f.parameters.setLastRunResult(test::resultWith(false));
    f.settings.setColormapEnabled(true);
    EXPECT_EQ(f.view.topLeftCardKind(), Card::result);
    ASSERT_TRUE(visible(f.view.legend()));
    EXPECT_EQ(f.view.legend()->label(), QStringLiteral("Cp"));
    EXPECT_EQ(f.view.legend()->tickLabels().front(), QStringLiteral("+0.80"));
    f.settings.setColormapEnabled(false);
    EXPECT_FALSE(visible(f.view.legend()));
}

TEST(ViewportScreenTest, AFailedDemoShowsTheErrorBesideTheWelcomeCard) {
    ViewportFixture f;
    ViewportRunState run;
    run.phase = RunPhase::failed("solver", "The solver diverged.");
    f.view.setRunState(run);
    EXPECT_EQ(f.view.topLeftCardKind(), Card::error);
    EXPECT_TRUE(visible(f.view.errorCard()));
    EXPECT_TRUE(visible(f.view.welcomeCard()));
    EXPECT_EQ(f.view.errorCard()->titleText(), QStringLiteral("SOLVER FAILED"));

    QVariant posted;
    RequestHub::shared().observe(RequestName::showLogRequested, &f.view,
                                 [&](const QVariant& object) { posted = object; });
    auto* button = f.view.errorCard()->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    // The level itself: the receiver opens the log on the level it is given.
    ASSERT_EQ(posted.metaType(), QMetaType::fromType<LogStore::Level>());
    EXPECT_EQ(posted.value<LogStore::Level>(), LogStore::Level::error);
    EXPECT_TRUE(visible(f.view.errorCard()));
}

TEST(ViewportScreenTest, CoveredMarginsArePublishedOnlyWhenTheyChange) {
    ViewportFixture f;
    EXPECT_EQ(f.settings.viewportInsets(), ViewportInsets{});
    f.loadMesh();
    const ViewportInsets withoutRow = f.settings.viewportInsets();
    f.parameters.setOpenEdgeCount(0); // the water-tight row makes the card taller at once
    const ViewportInsets withCard = f.settings.viewportInsets();
    EXPECT_GT(std::max(withCard.leading, withCard.top), 16); // the card's corner
    EXPECT_GT(withCard.bottom, 16);
    EXPECT_NE(withCard, withoutRow);

    QSignalSpy changes(&f.settings, &RenderSettings::viewportInsetsChanged);
    f.view.resize(f.view.size()); // passes that move nothing
    f.parameters.setOpenEdgeCount(0);
    QCoreApplication::processEvents();
    const ViewportInsets afterRow = f.settings.viewportInsets();
    EXPECT_EQ(afterRow, withCard);
    EXPECT_EQ(changes.count(), 0);

    // The legend covers the right-hand margin.
    f.parameters.setLastRunResult(test::resultWith(true));
    f.settings.setStreamlinesEnabled(true);
    EXPECT_GT(f.settings.viewportInsets().trailing, 16);
}

TEST(ViewportScreenTest, MenuViewRequestsNeedAScene) {
    ViewportFixture f;
    QSignalSpy presets(&f.settings, &RenderSettings::viewPresetRequestIDChanged);
    QSignalSpy fits(&f.settings, &RenderSettings::reframeRequestIDChanged);
    RequestHub::shared().post(RequestName::viewPresetRequested, QStringLiteral("front"));
    RequestHub::shared().post(RequestName::fitToViewRequested);
    EXPECT_EQ(presets.count(), 0);
    EXPECT_EQ(fits.count(), 0);

    f.loadMesh();
    RequestHub::shared().post(RequestName::viewPresetRequested, QStringLiteral("FRONT"));
    RequestHub::shared().post(RequestName::viewPresetRequested, 2);
    EXPECT_EQ(presets.count(), 0);
    RequestHub::shared().post(RequestName::viewPresetRequested, QStringLiteral("top"));
    EXPECT_EQ(f.settings.viewPreset(), ViewPreset::top);
    EXPECT_EQ(presets.count(), 1);
    RequestHub::shared().post(RequestName::fitToViewRequested);
    EXPECT_EQ(fits.count(), 1);
}

TEST(ViewportScreenTest, DropsLoadTheFirstSTLAndReportTheRest) {
    ViewportFixture f;
    ViewportRunState run;
    run.phase = RunPhase::solving(); // a drop loads in every phase
    f.view.setRunState(run);
    const auto before = f.log.lines().size();
    f.view.handleDrop(ViewportFormat::DropOutcome({"/nonexistent/a.stl", "/x/b.obj", "/x/c.stl"}));
    EXPECT_EQ(f.parameters.loadingFileName(), QStringLiteral("a.stl"));
    ASSERT_EQ(f.log.lines().size(), before + 1);
    EXPECT_EQ(f.log.lines().back().level, LogStore::Level::warn);
    EXPECT_EQ(f.log.lines().back().text,
              QStringLiteral("Ignored b.obj, c.stl · only one .stl file loads at a time"));
    ASSERT_TRUE(f.view.notice());
    EXPECT_TRUE(visible(f.view.noticeCard()));
    const QUuid first = f.view.notice()->id;

    // A second notice replaces the first and gets its own identity.
    f.view.handleDrop(ViewportFormat::DropOutcome({"/x/d.png"}));
    ASSERT_TRUE(f.view.notice());
    EXPECT_NE(f.view.notice()->id, first);
    EXPECT_EQ(f.view.notice()->text,
              QStringLiteral("Ignored d.png · only .stl files can be loaded"));
}

TEST(ViewportScreenTest, DragOverlayAnnouncesAndRefuses) {
    ViewportFixture f;
    // Whether a drop would be taken where the drag moves after entering.
    auto drag = [&](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &enter);
        QDragMoveEvent move(QPoint(110, 100), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &move);
        return move.isAccepted();
    };
    EXPECT_TRUE(drag({QStringLiteral("/d/part.stl"), QStringLiteral("/d/x.png")}));
    EXPECT_TRUE(visible(f.view.dropOverlay()));
    EXPECT_EQ(f.view.dropOverlay()->message(), QStringLiteral("Drop to load part.stl"));

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&f.view, &leave);
    EXPECT_FALSE(visible(f.view.dropOverlay()));

    // A refused drag shows its refusal while it hovers and takes it along when it leaves.
    EXPECT_FALSE(drag({QStringLiteral("/d/x.png"), QStringLiteral("/d/notes.txt")}));
    EXPECT_TRUE(visible(f.view.dropOverlay()));
    EXPECT_EQ(f.view.dropOverlay()->message(), QStringLiteral("Only .stl files can be loaded"));
    QCoreApplication::sendEvent(&f.view, &leave);
    EXPECT_FALSE(visible(f.view.dropOverlay()));

    // A refused drop answers no, ends the drag and loads nothing.
    QMimeData image;
    image.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/x.png"))});
    drag({QStringLiteral("/d/x.png")});
    QDropEvent refused(QPointF(100, 100), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(visible(f.view.dropOverlay()));
    EXPECT_FALSE(f.parameters.loadingFileName());

    // A drop ends the drag and hands the files over.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/part.stl"))});
    drag({QStringLiteral("/nonexistent/part.stl")});
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.view, &drop);
    EXPECT_FALSE(visible(f.view.dropOverlay()));
    EXPECT_EQ(f.view.dropOverlay()->preview(), ViewportFormat::DropPreview::pending());
    EXPECT_EQ(f.parameters.loadingFileName(), QStringLiteral("part.stl"));
}

TEST(ViewportScreenTest, DroppedAddressesThatAreNotLocalFilesAreCountedAsIgnored) {
    struct Case {
        const char* name;
        QList<QUrl> urls;
        std::optional<QString> loads;
        std::optional<QString> logLine;
    };
    const Case cases[] = {
        {"a web STL beside a local one",
         {QUrl::fromLocalFile(QStringLiteral("/nonexistent/part.stl")),
          QUrl(QStringLiteral("https://example.com/models/wing.stl"))},
         QStringLiteral("part.stl"),
         QStringLiteral("Ignored wing.stl · only files on this computer can be loaded")},
        {"a web page and a picture beside a local STL",
         {QUrl(QStringLiteral("https://example.com/")),
          QUrl::fromLocalFile(QStringLiteral("/nonexistent/part.stl")),
          QUrl::fromLocalFile(QStringLiteral("/d/x.png"))},
         QStringLiteral("part.stl"),
         QStringLiteral("Ignored example.com, x.png · only .stl files can be loaded")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewportFixture f;
        QMimeData data;
        data.setUrls(c.urls);
        const auto outcome = ViewportDrop::outcome(data);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->ignored.size() + (outcome->stl ? 1 : 0), std::size_t(c.urls.size()))
            << "every address is either loaded or ignored";
        const auto before = f.log.lines().size();
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &drop);
        EXPECT_EQ(f.parameters.loadingFileName(), c.loads);
        ASSERT_EQ(f.log.lines().size(), before + 1);
        EXPECT_EQ(f.log.lines().back().text, *c.logLine);
    }
    // Only addresses elsewhere: nothing can load, and the drag is refused while it hovers.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/models/wing.stl"))});
    const auto outcome = ViewportDrop::outcome(web);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->stl);
    EXPECT_EQ(outcome->preview(), ViewportFormat::DropPreview::refuse());
}

TEST(ViewportScreenTest, OrientModeEndsWhenOrientingBecomesImpossible) {
    ViewportFixture f;
    f.loadMesh();
    f.settings.setOrientMode(true);
    EXPECT_TRUE(visible(f.view.orientCard()));
    f.parameters.setLoadingFileName(QStringLiteral("next.stl"));
    EXPECT_FALSE(f.settings.orientMode());
    f.settings.setOrientMode(true); // switched on while a file loads: off at once
    EXPECT_FALSE(f.settings.orientMode());
    f.parameters.setLoadingFileName(std::nullopt);
    f.settings.setOrientMode(true);
    f.parameters.setStlURL(std::filesystem::path("/tmp/other.stl"));
    EXPECT_FALSE(f.settings.orientMode());
}

TEST(OrientCardTest, WritesOnlyChangedAnglesAndLightsTheFacingAxis) {
    ViewportFixture f;
    f.loadMesh();
    f.settings.setOrientMode(true);
    ViewportOrientCard* card = f.view.orientCard();
    EXPECT_FALSE(card->resetButton()->isEnabled());
    EXPECT_TRUE(card->facingToggle(FacingAxis::minusX)->isChecked());
    EXPECT_FALSE(card->showsResultWarning());

    QSignalSpy xs(&f.parameters, &SimulationParameters::rotationXChanged);
    card->facingToggle(FacingAxis::plusX)->click();
    EXPECT_EQ(f.parameters.rotationY(), 180);
    EXPECT_TRUE(card->facingToggle(FacingAxis::plusX)->isChecked());
    QSignalSpy ys(&f.parameters, &SimulationParameters::rotationYChanged);
    card->facingToggle(FacingAxis::plusX)->click(); // the lit toggle applies again: no write
    EXPECT_TRUE(card->facingToggle(FacingAxis::plusX)->isChecked());
    EXPECT_EQ(ys.count(), 0);
    EXPECT_EQ(xs.count(), 0);

    card->resetButton()->click();
    card->turnButton(OrientationAxis::z, 1)->click();
    EXPECT_EQ(f.parameters.rotationZ(), 90);
    EXPECT_TRUE(card->facingToggle(FacingAxis::plusY)->isChecked());
    EXPECT_EQ(card->angleText(), QStringLiteral("X 0° · Y 0° · Z 90°"));

    // With a result the warning shows; the first change clears the result.
    f.parameters.setLastRunResult(test::resultWith(false));
    EXPECT_TRUE(card->showsResultWarning());
    card->turnButton(OrientationAxis::z, -1)->click();
    EXPECT_EQ(f.parameters.rotationZ(), 0);
    EXPECT_EQ(f.parameters.lastRunResult(), nullptr);
    EXPECT_FALSE(card->showsResultWarning());

    // Escape closes the card.
    QApplication::setActiveWindow(&f.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    QTest::keyClick(&f.view, Qt::Key_Escape);
    EXPECT_FALSE(f.settings.orientMode());
}

TEST(OrientCardTest, FacingTogglesSpellTheirAxesInTheMonoFont) {
    // The toggles' style draws and measures the label in the label's own font: a font set on
    // the widget alone never reached the paint.
    ViewportFixture f;
    f.loadMesh();
    f.settings.setOrientMode(true);
    ViewportOrientCard* card = f.view.orientCard();
    for (const FacingAxis axis : allFacingAxes) {
        auto* toggle = qobject_cast<StyledButton*>(card->facingToggle(axis));
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(toggle->label().font.has_value()) << toggle->label().text.toStdString();
        EXPECT_EQ(toggle->label().font->family(), Brand::Typeface::mono().family());
        EXPECT_EQ(toggle->label().font->pixelSize(), Brand::Typeface::mono().pixelSize());
    }
    // A label long enough to size its toggle is measured in its own font.
    ButtonLabel wide(QStringLiteral("+X+Y+Z+X"));
    const int bodyWidth = ToolbarToggleStyle().sizeFor(wide).width();
    wide.font = Brand::Typeface::mono();
    EXPECT_EQ(ToolbarToggleStyle().sizeFor(wide).width(),
              std::max(28, labelContentWidth(wide, Brand::Typeface::mono()) + 16));
    EXPECT_NE(ToolbarToggleStyle().sizeFor(wide).width(), bodyWidth);
}

TEST(OrientCardTest, DisabledCardChangesNoAngleButDoneStillCloses) {
    ViewportFixture f;
    ViewportOrientCard card(f.parameters, f.settings);
    f.parameters.setRotationZ(0.000000001);
    card.setOrientEnabled(true);
    EXPECT_TRUE(card.resetButton()->isEnabled());
    card.resetButton()->click();
    EXPECT_EQ(f.parameters.rotationZ(), 0);

    card.setOrientEnabled(false);
    card.facingToggle(FacingAxis::plusZ)->click();
    card.turnButton(OrientationAxis::x, 1)->click();
    EXPECT_EQ(f.parameters.rotationY(), 0);
    EXPECT_EQ(f.parameters.rotationX(), 0);
    f.settings.setOrientMode(true);
    card.doneButton()->click();
    EXPECT_FALSE(f.settings.orientMode());
}

TEST(ViewControlTest, FlowToggleAndSaveFollowTheSettings) {
    ViewportFixture f;
    f.loadMesh();
    ViewportViewControl* bar = f.view.viewControl();
    EXPECT_TRUE(bar->flowToggle()->isHidden());
    EXPECT_TRUE(bar->presetToggle(ViewPreset::iso)->isChecked());

    f.parameters.setLastRunResult(test::resultWith(true));
    EXPECT_FALSE(bar->flowToggle()->isHidden());
    EXPECT_FALSE(bar->flowToggle()->isEnabled());
    EXPECT_EQ(bar->flowToggle()->toolTip(), QStringLiteral("Turn on Streams to animate the flow"));
    f.settings.setStreamlinesEnabled(true);
    EXPECT_TRUE(bar->flowToggle()->isEnabled());
    EXPECT_EQ(bar->flowToggle()->toolTip(), QStringLiteral("Stop the flow animation"));
    bar->flowToggle()->click();
    EXPECT_FALSE(f.settings.flowAnimation());
    EXPECT_EQ(bar->flowToggle()->toolTip(),
              QStringLiteral("Animate the flow along the streamlines"));

    // After a manual camera move no preset is lit; the lit one can be requested again.
    f.settings.setViewPresetIsCurrent(false);
    EXPECT_FALSE(bar->presetToggle(ViewPreset::iso)->isChecked());
    QSignalSpy requests(&f.settings, &RenderSettings::viewPresetRequestIDChanged);
    bar->presetToggle(ViewPreset::front)->click();
    bar->presetToggle(ViewPreset::front)->click();
    EXPECT_EQ(requests.count(), 2);
    EXPECT_TRUE(bar->presetToggle(ViewPreset::front)->isChecked());

    // Orienting is impossible during a run.
    ViewportRunState run;
    run.phase = RunPhase::meshing();
    f.view.setRunState(run);
    EXPECT_FALSE(bar->orientToggle()->isEnabled());
}

} // namespace
} // namespace brisvane

namespace brisvane {
namespace {

int lineCount(const QString& text, const QFont& font, int width) {
    return wrappedLineCount(font, text, width);
}

TEST(ViewportCardsTest, TheErrorCardShowsEightWrappedLinesThreePointsApart) {
    ViewportErrorCard card;
    const QFont& body = Brand::Typeface::body();
    const int width = ViewportErrorCard::messageWidth;
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"one long paragraph", QString(QStringLiteral("The solver stopped early. ")).repeated(60)},
        {"twenty lines",
         [] {
             QStringList lines;
             for (int i = 1; i <= 20; ++i) {
                 lines << QStringLiteral("line %1").arg(i);
             }
             return lines.join(QLatin1Char('\n'));
         }()},
    };
    for (const auto& c : cases) {
        card.setFailure(QStringLiteral("solver"), c.message);
        EXPECT_EQ(lineCount(card.messageText(), body, width), 8) << c.name;
        EXPECT_TRUE(c.message.startsWith(card.messageText().chopped(1).trimmed())) << c.name;
    }
    EXPECT_TRUE(card.messageText().startsWith(QStringLiteral("line 1\nline 2\n")));
    EXPECT_FALSE(card.messageText().contains(QStringLiteral("line 9")));

    // On screen the message is laid out as wide as it was measured, so no line is cut off.
    card.setFailure(QStringLiteral("mesh"), cases[0].message);
    card.show();
    QApplication::processEvents();
    const QLabel* shown = nullptr;
    for (const QLabel* label : card.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("The solver stopped early.")))
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), width);
    EXPECT_EQ(shown->height(), card.messageHeight());

    // Each further line adds the font's line and 3 points.
    card.setFailure(QStringLiteral("mesh"), QStringLiteral("one"));
    const int one = card.messageHeight();
    card.setFailure(QStringLiteral("mesh"), QStringLiteral("one\ntwo"));
    EXPECT_EQ(card.messageHeight() - one, QFontMetrics(body).lineSpacing() + 3);
    EXPECT_EQ(card.messageText(), QStringLiteral("one\ntwo")) << "what fits is kept whole";
}

TEST(ViewportCardsTest, TheNoticeCardTakesTwoLinesAndLosesItsMiddle) {
    ViewportNoticeCard card;
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        names << QStringLiteral("photo-%1.png").arg(i);
    }
    const QString text = QStringLiteral("Ignored ") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(" · only .stl files can be loaded");
    card.setText(text);
    EXPECT_EQ(card.text(), text);
    const QString shown = card.shownText();
    EXPECT_LE(lineCount(shown, Brand::Typeface::body(), 460 - 2 * 10 - 16 - 8), 2);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ignored photo-0.png"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("only .stl files can be loaded")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    card.setText(QStringLiteral("Ignored notes.txt"));
    EXPECT_EQ(card.shownText(), QStringLiteral("Ignored notes.txt"));
}

TEST(ViewportCardsTest, TheLoadingCardTurnsAnAccentRing) {
    ViewportLoadingCard card;
    card.setFileName(QStringLiteral("wing.stl"));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    auto* ring = card.findChild<BusyIndicator*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isTurning());
    const QImage image = ring->grab().toImage();
    const QColor accent = Brand::accentPrimary.resolved();
    bool accentDrawn = false;
    for (int y = 0; y < image.height() && !accentDrawn; ++y) {
        for (int x = 0; x < image.width() && !accentDrawn; ++x) {
            const QColor c = image.pixelColor(x, y);
            accentDrawn = std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                              std::abs(c.blue() - accent.blue()) <
                          40;
        }
    }
    EXPECT_TRUE(accentDrawn);
    const double before = ring->angle();
    QTest::qWait(120);
    EXPECT_NE(ring->angle(), before) << "the ring turns";
    card.hide();
    EXPECT_FALSE(ring->isTurning()) << "a hidden ring costs nothing";
}

} // namespace
} // namespace brisvane
