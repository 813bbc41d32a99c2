// The run controller: its outcome texts, its guards, and whole runs that fail or are cancelled
// (with a stand-in SU2_CFD; a successful run needs the real one, see the end-to-end tests).
#include "pipeline/SimulationController.h"

#include "ControllerRig.h"
#include "RunHarness.h"
#include "core/geometry/SampleBodies.h"
#include "core/geometry/TriangleMesh.h"
#include "core/models/AppSettings.h"
#include "core/models/KeyShortcuts.h"
#include "core/models/RenderSettings.h"
#include "core/models/RequestHub.h"
#include "core/models/STLImporter.h"
#include "core/models/SimulationParameters.h"
#include "core/models/StlFixtures.h"
#include "pipeline/GMSHError.h"
#include "pipeline/RunDirectories.h"
#include "pipeline/RunStageError.h"
#include "pipeline/SolverError.h"

#include <QCoreApplication>
#include <QSettings>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace brisvane {
namespace {

namespace fs = std::filesystem;

std::exception_ptr staged(RunStage stage, std::exception_ptr underlying) {
    return std::make_exception_ptr(RunStageError(stage, std::move(underlying)));
}

TEST(ControllerTexts, FinishLine) {
    struct Case {
        RunSummary summary;
        bool stopReasonKnown;
        const char* text;
        LogStore::Level level;
    };
    const std::vector<Case> cases{
        {{95.27, 187, 200, std::nullopt, 0.41234, 0.02817, true},
         true,
         "Converged at iter 187 · CL 0.4123 · CD 0.0282 · 95.3 s",
         LogStore::Level::ok},
        {{61.0, 200, 200, std::nullopt, std::nullopt, std::nullopt, false},
         true,
         "Iteration cap reached · 200 / 200 iter · not converged · 61.0 s",
         LogStore::Level::warn},
        {{61.0, std::nullopt, 200, std::nullopt, std::nullopt, std::nullopt, false},
         true,
         "Iteration cap reached · ? / 200 iter · not converged · 61.0 s",
         LogStore::Level::warn},
        {{3.04, 12, 200, std::nullopt, -0.00001, std::nullopt, false},
         false,
         "Solver stopped · 12 / 200 iter · not converged · CL -0.0000 · 3.0 s",
         LogStore::Level::warn},
    };
    for (const Case& c : cases) {
        const auto [text, level] = SimulationController::finishLine(c.summary, c.stopReasonKnown);
        EXPECT_EQ(text.toStdString(), c.text);
        EXPECT_EQ(level, c.level) << c.text;
    }
}

TEST(ControllerTexts, WaterTightMessage) {
    EXPECT_EQ(SimulationController::waterTightMessage(1).toStdString(),
              "The STL is not water-tight: 1 open edge. Close the surface in your CAD tool and "
              "load it again.");
    EXPECT_NE(SimulationController::waterTightMessage(1234).toStdString().find("1 234 open edges."),
              std::string::npos);
}

TEST(ControllerTexts, FailurePhaseBlamesOpenEdgesOnlyForAMissingVolumeMesh) {
    const auto noMesh = staged(
        RunStage::mesh, std::make_exception_ptr(GMSHError::meshNotProduced(1, std::nullopt)));
    const auto empty =
        staged(RunStage::mesh, std::make_exception_ptr(GMSHError::emptyVolumeMesh()));
    const auto noGmsh =
        staged(RunStage::mesh, std::make_exception_ptr(GMSHError::binaryNotFound()));
    const auto solverFailed =
        staged(RunStage::solver, std::make_exception_ptr(SolverError::nonZeroExit(1)));
    const auto bare = std::make_exception_ptr(std::runtime_error("disk on fire."));
    const std::string waterTight = SimulationController::waterTightMessage(3).toStdString();
    struct Case {
        std::exception_ptr error;
        std::optional<std::int64_t> openEdges;
        RunPhase expected;
    };
    const std::vector<Case> cases{
        {noMesh, 3, RunPhase::failed("mesh", waterTight)},
        {empty, 3, RunPhase::failed("mesh", waterTight)},
        {noMesh, 0, RunPhase::failed("mesh", GMSHError::meshNotProduced(1, std::nullopt).what())},
        {noMesh, std::nullopt,
         RunPhase::failed("mesh", GMSHError::meshNotProduced(1, std::nullopt).what())},
        {noGmsh, 3, RunPhase::failed("mesh", GMSHError::binaryNotFound().what())},
        {solverFailed, 3, RunPhase::failed("solver", "SU2_CFD exited with code 1.")},
        {bare, std::nullopt, RunPhase::failed("solver", "disk on fire.")},
    };
    for (const Case& c : cases) {
        const RunPhase phase = SimulationController::failurePhase(c.error, c.openEdges);
        EXPECT_EQ(phase, c.expected) << c.expected.message();
    }
}

TEST(ControllerTexts, FailureLineDropsOneFullStop) {
    const auto exited = std::make_exception_ptr(SolverError::nonZeroExit(1));
    EXPECT_EQ(SimulationController::failureLine(QStringLiteral("solver"), exited).toStdString(),
              "Solver failed · SU2_CFD exited with code 1");
    const auto dots = std::make_exception_ptr(std::runtime_error("ran out of ideas..."));
    EXPECT_EQ(SimulationController::failureLine(QStringLiteral("results"), dots).toStdString(),
              "Results failed · ran out of ideas..");
}

TEST(Controller, CommandsWhoseConditionsFailChangeNothing) {
    test::ControllerRig rig;
    rig.install.solverScript("exit 1");
    rig.controller.run();    // no body
    rig.controller.cancel(); // no run
    rig.loadSphere();
    rig.parameters.setLoadingFileName(QStringLiteral("other.stl"));
    EXPECT_FALSE(rig.controller.canRun());
    rig.controller.run(); // a file is loading
    rig.parameters.setLoadingFileName(std::nullopt);
    rig.parameters.setStlURL(std::nullopt);
    EXPECT_TRUE(rig.controller.canRun());
    rig.controller.run(); // no location
    QCoreApplication::processEvents();

    EXPECT_TRUE(rig.phases.empty());
    EXPECT_EQ(rig.controller.phase(), RunPhase::idle());
    EXPECT_TRUE(rig.log.lines().isEmpty());
    EXPECT_FALSE(rig.controller.startedAt());
    EXPECT_TRUE(rig.install.runFolders().empty());
}

TEST(Controller, FailedDemoRunEndsFailedAndItsFolderGoesWithTheNextRun) {
    test::ControllerRig rig;
    rig.install.solverScript("echo 'solver gives up'\nexit 2");
    rig.hub.post(RequestName::runDemoRequested);
    EXPECT_EQ(rig.controller.phase(), RunPhase::solving());
    EXPECT_TRUE(rig.parameters.isRunning());
    EXPECT_FALSE(rig.controller.canRun());
    rig.controller.runDemo(); // a run is active: ignored
    ASSERT_TRUE(rig.waitUntilIdle());

    const RunPhase failed = RunPhase::failed("solver", "SU2_CFD exited with code 2.");
    // The start sets solving, the runner's first event again, then the outcome.
    EXPECT_EQ(rig.phases,
              (std::vector<RunPhase>{RunPhase::solving(), RunPhase::solving(), failed}));
    EXPECT_EQ(rig.lastLine(), QStringLiteral("Solver failed · SU2_CFD exited with code 2"));
    EXPECT_EQ(rig.log.lines().back().level, LogStore::Level::error);
    EXPECT_EQ(rig.controller.meshCells(), 896 * 256);
    EXPECT_FALSE(rig.controller.summary());
    EXPECT_FALSE(rig.parameters.lastRunResult());
    EXPECT_FALSE(rig.parameters.isRunning());
    EXPECT_FALSE(rig.controller.isCancelling());
    EXPECT_EQ(rig.controller.maxIterations(), AppSettings::defaultMaxIterationsValue);
    const auto first = rig.install.runFolders();
    ASSERT_EQ(first.size(), 1u);

    // The next run prunes the failed run's folder before it makes its own.
    rig.controller.runDemo();
    ASSERT_TRUE(rig.waitUntilIdle());
    const auto second = rig.install.runFolders();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
}

TEST(Controller, TheDemoClosesALoadedBodySoThatNothingShowsItBesideTheDemo) {
    test::ControllerRig rig;
    rig.install.solverScript("exit 2");
    rig.loadSphere();
    rig.controller.runDemo();
    EXPECT_EQ(rig.controller.phase(), RunPhase::solving());
    EXPECT_EQ(rig.parameters.mesh(), nullptr);
    EXPECT_EQ(rig.parameters.stlURL(), std::nullopt);
    EXPECT_TRUE(rig.logged(QStringLiteral("Closed sphere.stl for the NACA0012 demo")));
    ASSERT_TRUE(rig.waitUntilIdle());
}

TEST(Controller, CancelDuringSolvingStopsTheToolAndANewGeometryClearsUp) {
    test::ControllerRig rig;
    rig.install.solverScript("echo $$ > pid\necho started\ntrap '' TERM\nexec sleep 60");
    const auto start = std::chrono::steady_clock::now();
    rig.controller.runDemo();
    ASSERT_TRUE(rig.waitFor([&] { return rig.logged(QStringLiteral("started")); }));
    // The housekeeping of another instance leaves the folder of a live run alone.
    const auto running = rig.install.runFolders();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(RunDirectories::remove(running[0].filename().string(), rig.install.runs()),
              std::nullopt);
    const double requestedAfter =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rig.hub.post(RequestName::cancelSimulationRequested);
    EXPECT_TRUE(rig.controller.isCancelling());
    EXPECT_TRUE(rig.controller.phase().isActive()); // until the run has ended
    rig.controller.cancel();                        // the first request's time stays
    ASSERT_TRUE(rig.waitUntilIdle());

    EXPECT_EQ(rig.controller.phase(), RunPhase::cancelled());
    // Counted to the request, not to the end of the run 3 s later (the solver ignores SIGTERM).
    const QString line = rig.lastLine();
    ASSERT_TRUE(line.startsWith(QStringLiteral("Cancelled by user after ")));
    ASSERT_TRUE(line.endsWith(QStringLiteral(" s")));
    const long long shown = line.section(u' ', 4, 4).toLongLong();
    EXPECT_LE(std::abs(shown - std::llround(requestedAfter)), 1) << line.toStdString();
    EXPECT_LT(shown, 3);
    EXPECT_EQ(rig.log.lines().back().level, LogStore::Level::warn);
    EXPECT_FALSE(rig.parameters.isRunning());
    EXPECT_FALSE(rig.controller.isCancelling());
    const auto folders = rig.install.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    std::ifstream pidFile(folders[0] / "pid");
    pid_t pid = 0;
    pidFile >> pid;
    EXPECT_NE(::kill(pid, 0), 0) << "the solver outlived the cancel";

    // A new body while idle: the outcome goes, the cancelled run's folder is deleted.
    rig.loadSphere();
    rig.parameters.setOpenEdgeCount(3);
    rig.hub.post(RequestName::geometryLoaded, QVariant::fromValue<QObject*>(&rig.parameters));
    EXPECT_EQ(rig.controller.phase(), RunPhase::idle());
    EXPECT_TRUE(rig.waitFor([&] { return rig.install.runFolders().empty(); }, 5.0));
    const auto& lines = rig.log.lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[lines.size() - 3].text.startsWith(QStringLiteral("Loaded sphere.stl")));
    EXPECT_EQ(lines[lines.size() - 2].text, LogStore::openEdgesLine(3));
    EXPECT_EQ(lines.back().text,
              QStringLiteral("Ready. Press ") +
                  KeyShortcuts::shortcutText(KeyShortcuts::Command::runSimulation) +
                  QStringLiteral(" to run."));
}

TEST(Controller, DestroyedDuringARunWithoutServingEventsStopsTheToolAndReturns) {
    // An application that quits joins the run's worker on its own thread; a chatty solver's
    // last lines then wait for a thread that is not serving them.
    test::ControllerRig rig;
    rig.install.solverScript(
        "echo $$ > pid\necho started\nwhile :; do echo tick; sleep 0.01; done");
    auto controller = std::make_unique<SimulationController>(
        SolverRunner::Places{rig.install.root(), rig.install.runs()});
    controller->configure(&rig.parameters, &rig.log, &rig.render, &rig.history, &rig.settings,
                          &rig.hub);
    controller->runDemo();
    ASSERT_TRUE(rig.waitFor([&] { return rig.logged(QStringLiteral("started")); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // lines pile up unserved

    const auto start = std::chrono::steady_clock::now();
    controller.reset();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 8.0);

    const auto folders = rig.install.runFolders();
    ASSERT_FALSE(folders.empty());
    std::ifstream pidFile(folders[0] / "pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the solver outlived the controller";
    QCoreApplication::processEvents(); // late posts from the ended worker find no controller
}

TEST(Controller, ABodyThatCannotBeMeshedIsRefusedWhenItLoadsAndAgainOnRun) {
    const QString ready = QStringLiteral("Ready. Press ") +
                          KeyShortcuts::shortcutText(KeyShortcuts::Command::runSimulation) +
                          QStringLiteral(" to run.");
    for (const test::BodyFixture& fixture : test::bodyFixtures()) {
        SCOPED_TRACE(fixture.file);
        test::ControllerRig rig;
        rig.install.solverScript("exit 0");
        const fs::path file = rig.install.root() / fixture.file;
        fixture.body.writeBinarySTL(file);
        const QFuture<void> load =
            STLImporter::load(file, rig.parameters, STLImporter::readSTLFile, nullptr, rig.hub);
        ASSERT_TRUE(rig.waitFor([&] { return load.isFinished(); }));
        const auto errors = [&] {
            QStringList texts;
            for (const auto& line : rig.log.lines())
                if (line.level == LogStore::Level::error)
                    texts << line.text;
            return texts;
        };
        ASSERT_FALSE(rig.log.lines().isEmpty());
        EXPECT_TRUE(rig.log.lines().front().text.startsWith(QStringLiteral("Loaded ")));

        if (fixture.reason == nullptr) {
            EXPECT_EQ(rig.controller.phase(), RunPhase::idle());
            EXPECT_EQ(rig.lastLine(), ready);
            EXPECT_TRUE(errors().isEmpty());
            continue;
        }
        // Named at once, as the mesh stage of a run names it, right after the load's own lines.
        const RunPhase refused = rig.controller.phase();
        ASSERT_EQ(refused.kind(), RunPhase::Kind::failed);
        EXPECT_EQ(refused.stage(), "mesh");
        EXPECT_TRUE(refused.message().starts_with(fixture.reason)) << refused.message();
        QString line = QStringLiteral("Mesh failed · ") + QString::fromStdString(refused.message());
        line.chop(1);
        EXPECT_EQ(errors(), QStringList{line});
        ASSERT_GE(rig.log.lines().size(), 2);
        EXPECT_EQ(rig.log.lines()[rig.log.lines().size() - 2].text, ready);
        EXPECT_EQ(rig.lastLine(), line);

        // Run gives the same reason again, without a run folder or a run.
        EXPECT_TRUE(rig.controller.canRun());
        const std::size_t phasesBefore = rig.phases.size();
        rig.controller.run();
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.controller.phase(), refused);
        EXPECT_EQ(errors(), (QStringList{line, line}));
        EXPECT_EQ(rig.phases.size(), phasesBefore + 1);
        EXPECT_FALSE(rig.controller.startedAt());
        EXPECT_FALSE(rig.parameters.isRunning());
        EXPECT_TRUE(rig.install.runFolders().empty());
    }
}

TEST(Controller, WiringHappensOnceAndGeometryFromOtherModelsIsIgnored) {
    test::ControllerRig rig;
    SimulationParameters other;
    LogStore otherLog{{}};
    rig.controller.configure(&other, &otherLog, &rig.render, &rig.history, &rig.settings, &rig.hub);
    other.setMesh(std::make_shared<const TriangleMesh>(SampleBodies::sphere()));
    rig.hub.post(RequestName::geometryLoaded, QVariant::fromValue<QObject*>(&other));
    EXPECT_TRUE(rig.log.lines().isEmpty());
    EXPECT_TRUE(otherLog.lines().isEmpty());

    rig.hub.post(RequestName::geometryLoaded, QVariant::fromValue<QObject*>(&rig.parameters));
    ASSERT_EQ(rig.log.lines().size(), 0); // no mesh loaded yet: nothing to log
    rig.loadSphere();
    rig.hub.post(RequestName::geometryLoaded, QVariant::fromValue<QObject*>(&rig.parameters));
    EXPECT_EQ(rig.log.lines().size(), 2); // loaded line and the ready line
}

} // namespace
} // namespace brisvane
