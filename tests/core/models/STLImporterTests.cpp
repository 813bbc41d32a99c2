#include "QtPrinters.h"
#include "RecordingUi.h"
#include "SignalRecorder.h"
#include "StlFixtures.h"
#include "core/geometry/STLParser.h"
#include "core/models/RequestHub.h"
#include "core/models/STLImporter.h"
#include "core/models/SimulationParameters.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brisvane {
namespace {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool waitFor(const QFuture<void>& load) {
    return waitFor([&] { return load.isFinished(); });
}

// Holds a parse on its worker thread until opened, then answers with a mesh or an error.
class GatedParse {
public:
    GatedParse(std::optional<TriangleMesh> mesh)
        : mesh_(std::move(mesh)) {}

    STLImporter::ParseFunction function() {
        return [this](const fs::path&) {
            gate_.wait();
            if (!mesh_) {
                throw STLParseError::empty();
            }
            return *mesh_;
        };
    }
    void open() { opener_.set_value(); }

private:
    std::optional<TriangleMesh> mesh_;
    std::promise<void> opener_;
    std::shared_future<void> gate_ = opener_.get_future().share();
};

class STLImporterTest : public ::testing::Test {
protected:
    STLImporterTest() {
        // Gated parses hold pool threads; enough must remain for the loads under test.
        QThreadPool::globalInstance()->setMaxThreadCount(
            std::max(8, QThreadPool::globalInstance()->maxThreadCount()));
        hub.observe(RequestName::geometryLoaded, &params, &context,
                    [this](const QVariant&) { notifications.push_back(params.openEdgeCount()); });
    }

    fs::path writeMesh(const std::string& name, const TriangleMesh& mesh) {
        const fs::path path = scratch / name;
        mesh.writeBinarySTL(path);
        return path;
    }

    // Loads a file completely with the real parser, with alerts recorded.
    void loadAndWait(const fs::path& path) {
        ASSERT_TRUE(
            waitFor(STLImporter::load(path, params, STLImporter::readSTLFile, nullptr, hub)));
    }

    test::ScratchDir scratch;
    test::RecordingUi ui;
    RequestHub hub;
    SimulationParameters params;
    QObject context;
    std::vector<std::optional<std::int64_t>> notifications;
};

TEST_F(STLImporterTest, LoadsInstallsCountsAndAnnounces) {
    const fs::path path = writeMesh("tetra.stl", test::tetrahedron());
    params.setLastRunResult(std::make_shared<SimulationResult>());
    test::SignalRecorder recorder;
    recorder.watch(&params, &SimulationParameters::loadingFileNameChanged,
                   QStringLiteral("loading"),
                   [&] { return params.loadingFileName().value_or(QStringLiteral("none")); });
    recorder.watch(&params, &SimulationParameters::meshChanged, QStringLiteral("mesh"), [&] {
        return params.stlURL() == path ? QStringLiteral("url-set") : QStringLiteral("url-missing");
    });
    recorder.watch(&params, &SimulationParameters::openEdgeCountChanged, QStringLiteral("edges"),
                   [&] { return QString::number(params.openEdgeCount().value_or(-1)); });
    recorder.watch(&hub, &RequestHub::posted, QStringLiteral("posted"));

    const QFuture<void> load =
        STLImporter::load(path, params, STLImporter::readSTLFile, nullptr, hub);
    EXPECT_EQ(params.loadingFileName(), QStringLiteral("tetra.stl")) << "set before parsing";
    ASSERT_TRUE(waitFor(load));

    ASSERT_NE(params.mesh(), nullptr);
    EXPECT_EQ(*params.mesh(), test::tetrahedron());
    EXPECT_EQ(params.stlURL(), path);
    EXPECT_EQ(params.openEdgeCount(), 0);
    EXPECT_EQ(params.lastRunResult(), nullptr);
    EXPECT_EQ(params.loadingFileName(), std::nullopt);
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_EQ(
        recorder.events,
        (std::vector<QString>{QStringLiteral("loading:tetra.stl"), QStringLiteral("loading:none"),
                              QStringLiteral("mesh:url-set"), QStringLiteral("edges:-1"),
                              QStringLiteral("edges:0"), QStringLiteral("posted")}));
    EXPECT_EQ(notifications, (std::vector<std::optional<std::int64_t>>{0}));
}

TEST_F(STLImporterTest, OpenEdgesAndEmptyBinaryFiles) {
    loadAndWait(writeMesh("triangle.stl", test::singleTriangle()));
    EXPECT_EQ(params.openEdgeCount(), 3);

    const fs::path empty = scratch / "empty.stl";
    test::writeBytes(empty, test::binarySTL(0, 0));
    loadAndWait(empty);
    ASSERT_NE(params.mesh(), nullptr);
    EXPECT_TRUE(params.mesh()->isEmpty());
    EXPECT_EQ(params.openEdgeCount(), 0);
    EXPECT_EQ(notifications, (std::vector<std::optional<std::int64_t>>{3, 0}));
}

TEST_F(STLImporterTest, AFailedLoadAlertsAndKeepsTheEarlierGeometry) {
    const fs::path good = writeMesh("good.stl", test::singleTriangle());
    loadAndWait(good);
    const auto earlierMesh = params.mesh();
    notifications.clear();

    fs::create_directory(scratch / "folder.stl");
    ASSERT_EQ(mkfifo((scratch / "pipe.stl").c_str(), 0600), 0);
    test::writeBytes(scratch / "zero.stl", "");
    test::writeBytes(scratch / "words.stl", "solid words\nthis is not geometry\nendsolid\n");
    test::writeBytes(scratch / "truncated.stl", test::binarySTL(10, 3));
    const struct {
        const char* file;
        const char* description; // the start of the alert's informative text, naming the file
    } cases[] = {
        {"missing.stl", "The file \u201Cmissing.stl\u201D couldn't be read: "},
        {"folder.stl", "The file \u201Cfolder.stl\u201D couldn't be read: "},
        {"pipe.stl", "The file \u201Cpipe.stl\u201D couldn't be read: Not a regular file"},
        {"zero.stl", "\u201Czero.stl\u201D: STL file is empty."},
        {"words.stl", "\u201Cwords.stl\u201D: Invalid ASCII STL: "},
        {"truncated.stl", "\u201Ctruncated.stl\u201D: Truncated binary STL: the header counts "
                          "10 facets"},
    };
    QStringList logged;
    hub.observe(RequestName::geometryLoadFailed, &context,
                [&](const QVariant& line) { logged << line.toString(); });
    for (const auto& c : cases) {
        ui.alerts.clear();
        logged.clear();
        loadAndWait(scratch / c.file);
        ASSERT_EQ(ui.alerts.size(), 1u) << c.file;
        EXPECT_EQ(ui.alerts[0].message, QStringLiteral("Couldn't load STL"));
        EXPECT_TRUE(ui.alerts[0].informativeText.startsWith(QString::fromUtf8(c.description)))
            << ui.alerts[0].informativeText.toStdString();
        // The log hears of it too, with the file's name.
        ASSERT_EQ(logged.size(), 1) << c.file;
        EXPECT_TRUE(logged[0].startsWith(
            QStringLiteral("Couldn't load %1: ").arg(QString::fromUtf8(c.file))))
            << logged[0].toStdString();
        EXPECT_EQ(params.mesh(), earlierMesh) << c.file;
        EXPECT_EQ(params.stlURL(), good) << c.file;
        EXPECT_EQ(params.openEdgeCount(), 3) << c.file;
        EXPECT_EQ(params.loadingFileName(), std::nullopt) << c.file;
    }
    EXPECT_TRUE(notifications.empty());
}

TEST_F(STLImporterTest, OverlappingLoadsOnlyTheNewestCounts) {
    const struct {
        const char* name;
        bool olderSucceeds;
        bool newerSucceeds;
        bool olderFinishesFirst;
    } cases[] = {
        {"older first", true, true, true},         {"newer first", true, true, false},
        {"older fails, first", false, true, true}, {"older fails, last", false, true, false},
        {"newer fails", true, false, true},        {"newer fails first", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationParameters target;
        int announced = 0;
        QObject observer;
        hub.observe(RequestName::geometryLoaded, &target, &observer,
                    [&](const QVariant&) { ++announced; });
        std::vector<QString> failures;
        const auto recordFailure = [&](std::exception_ptr e) {
            failures.push_back(STLImporter::errorDescription(e));
        };
        GatedParse older(c.olderSucceeds ? std::optional(test::tetrahedron()) : std::nullopt);
        GatedParse newer(c.newerSucceeds ? std::optional(test::singleTriangle()) : std::nullopt);

        const QFuture<void> first =
            STLImporter::load(scratch / "older.stl", target, older.function(), recordFailure, hub);
        const QFuture<void> second =
            STLImporter::load(scratch / "newer.stl", target, newer.function(), recordFailure, hub);
        EXPECT_EQ(target.loadingFileName(), QStringLiteral("newer.stl"));

        if (c.olderFinishesFirst) {
            older.open();
            ASSERT_TRUE(waitFor(first));
            EXPECT_EQ(target.loadingFileName(), QStringLiteral("newer.stl"))
                << "the superseded load leaves the name to the newer one";
            EXPECT_EQ(target.mesh(), nullptr);
            newer.open();
            ASSERT_TRUE(waitFor(second));
        } else {
            newer.open();
            ASSERT_TRUE(waitFor(second));
            older.open();
            ASSERT_TRUE(waitFor(first));
        }

        EXPECT_EQ(target.loadingFileName(), std::nullopt);
        if (c.newerSucceeds) {
            ASSERT_NE(target.mesh(), nullptr);
            EXPECT_EQ(*target.mesh(), test::singleTriangle());
            EXPECT_EQ(target.stlURL(), scratch / "newer.stl");
            EXPECT_EQ(target.openEdgeCount(), 3);
            EXPECT_EQ(announced, 1);
            EXPECT_TRUE(failures.empty());
        } else {
            EXPECT_EQ(target.mesh(), nullptr);
            EXPECT_EQ(target.stlURL(), std::nullopt);
            EXPECT_EQ(announced, 0);
            EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("STL file is empty.")});
        }
        EXPECT_TRUE(ui.alerts.empty());
    }
}

TEST_F(STLImporterTest, ANewerLoadClosesTheAlertOfAnOlderFailure) {
    test::writeBytes(scratch / "zero.stl", "");
    const fs::path good = writeMesh("good.stl", test::singleTriangle());
    ui.holdAlertsOpen = true;
    // While the older file's alert is open, a newer file arrives and loads.
    QFuture<void> newer;
    ui.whileOpen = [&] {
        newer = STLImporter::load(good, params, STLImporter::readSTLFile, nullptr, hub);
    };
    loadAndWait(scratch / "zero.stl");
    EXPECT_EQ(ui.dismissals, 1);
    EXPECT_FALSE(ui.open);
    ASSERT_TRUE(waitFor(newer));
    EXPECT_EQ(params.stlURL(), good);

    // An alert whose load is the newest stays until the user answers it.
    ui.holdAlertsOpen = false;
    loadAndWait(scratch / "zero.stl");
    EXPECT_EQ(ui.dismissals, 1);
}

TEST_F(STLImporterTest, SupersededAfterInstallKeepsTheMeshWithoutCountOrAnnouncement) {
    const fs::path first = writeMesh("first.stl", test::singleTriangle());
    for (const bool newerSucceeds : {false, true}) {
        SCOPED_TRACE(newerSucceeds ? "newer succeeds" : "newer fails");
        SimulationParameters target;
        int announced = 0;
        QObject observer;
        hub.observe(RequestName::geometryLoaded, &target, &observer,
                    [&](const QVariant&) { ++announced; });
        GatedParse newer(newerSucceeds ? std::optional(test::tetrahedron()) : std::nullopt);
        std::optional<QFuture<void>> second;
        // The moment the first mesh is installed, a second load starts: the first one's count is
        // still on its way and must be dropped.
        QObject::connect(&target, &SimulationParameters::meshChanged, &observer, [&] {
            if (!second) {
                second = STLImporter::load(
                    scratch / "second.stl", target, newer.function(), [](std::exception_ptr) {},
                    hub);
            }
        });

        const QFuture<void> firstLoad =
            STLImporter::load(first, target, STLImporter::readSTLFile, nullptr, hub);
        ASSERT_TRUE(waitFor(firstLoad));
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(*target.mesh(), test::singleTriangle());
        EXPECT_EQ(target.openEdgeCount(), std::nullopt);
        EXPECT_EQ(announced, 0);
        EXPECT_EQ(target.loadingFileName(), QStringLiteral("second.stl"));

        newer.open();
        ASSERT_TRUE(waitFor(*second));
        EXPECT_EQ(*target.mesh(), newerSucceeds ? test::tetrahedron() : test::singleTriangle());
        EXPECT_EQ(target.stlURL(), newerSucceeds ? scratch / "second.stl" : first);
        EXPECT_EQ(target.openEdgeCount(),
                  newerSucceeds ? std::optional<std::int64_t>(0) : std::nullopt);
        EXPECT_EQ(announced, newerSucceeds ? 1 : 0);
    }
}

TEST_F(STLImporterTest, TheBodyIsInspectedBeforeItIsAnnounced) {
    std::vector<bool> inspectedWhenAnnounced;
    hub.observe(RequestName::geometryLoaded, &params, &context, [&](const QVariant&) {
        inspectedWhenAnnounced.push_back(!!params.bodyInspection());
    });
    for (const test::BodyFixture& fixture : test::bodyFixtures()) {
        SCOPED_TRACE(fixture.file);
        loadAndWait(writeMesh(fixture.file, fixture.body));
        ASSERT_NE(params.bodyInspection(), nullptr);
        EXPECT_EQ(params.bodyInspection()->defect.has_value(), fixture.reason != nullptr);
        EXPECT_FALSE(params.bodyInspection()->changed) << "the model keeps no second body";
        EXPECT_TRUE(ui.alerts.empty()) << "the body loads: it is shown, and refused to run";
    }
    EXPECT_EQ(inspectedWhenAnnounced, std::vector<bool>(test::bodyFixtures().size(), true));
}

TEST_F(STLImporterTest, AStaleInspectionIsDroppedAndTheEventLoopKeepsTurning) {
    // Large enough that its inspection takes a while, and overlapping: a defect to leak.
    const fs::path big = writeMesh("big.stl", test::merged(test::sphere({0, 0, 0}, 1, 400),
                                                           test::sphere({0.8f, 0, 0}, 1, 400)));
    const fs::path good = writeMesh("sphere.stl", test::sphere({0, 0, 0}, 1, 24));
    int announced = 0;
    hub.observe(RequestName::geometryLoaded, &params, &context,
                [&](const QVariant&) { ++announced; });

    // The longest wait between two turns of the event loop while the big body is inspected.
    QElapsedTimer sinceTurn;
    qint64 longestWait = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &context,
                     [&] { longestWait = std::max(longestWait, sinceTurn.restart()); });
    QElapsedTimer inspecting;
    std::optional<QFuture<void>> newer;
    QObject::connect(&params, &SimulationParameters::meshChanged, &context, [&] {
        if (params.stlURL() == big && !newer) {
            inspecting.start();
            sinceTurn.start();
            ticker.start();
            newer = STLImporter::load(good, params, STLImporter::readSTLFile, nullptr, hub);
        }
    });

    const QFuture<void> older =
        STLImporter::load(big, params, STLImporter::readSTLFile, nullptr, hub);
    ASSERT_TRUE(waitFor([&] { return newer.has_value(); }));
    ASSERT_TRUE(waitFor(*newer));
    EXPECT_FALSE(older.isFinished()) << "the big body's inspection was to end after the new body";
    EXPECT_EQ(params.stlURL(), good);
    ASSERT_NE(params.bodyInspection(), nullptr);
    EXPECT_FALSE(params.bodyInspection()->defect);

    ASSERT_TRUE(waitFor(older));
    const qint64 inspectionTime = inspecting.elapsed();
    ticker.stop();
    // The stale finding does not land on the new body.
    EXPECT_EQ(params.stlURL(), good);
    ASSERT_NE(params.bodyInspection(), nullptr);
    EXPECT_FALSE(params.bodyInspection()->defect);
    EXPECT_EQ(params.openEdgeCount(), 0);
    EXPECT_EQ(announced, 1);
    EXPECT_LT(longestWait, inspectionTime / 2) << "the event loop waited " << longestWait
                                               << " ms of a " << inspectionTime << " ms inspection";
}

TEST_F(STLImporterTest, OpenPanelLoadsTheChosenFileAndCancelDoesNothing) {
    QObject observer;
    int announced = 0;
    RequestHub::shared().observe(RequestName::geometryLoaded, &params, &observer,
                                 [&](const QVariant&) { ++announced; });
    ui.panelChoices = {std::nullopt, writeMesh("picked.stl", test::tetrahedron())};

    STLImporter::presentOpenPanel(params);
    ASSERT_EQ(ui.panels.size(), 1u);
    EXPECT_EQ(ui.panels[0].title, QStringLiteral("Load STL"));
    EXPECT_EQ(params.loadingFileName(), std::nullopt);

    STLImporter::presentOpenPanel(params);
    EXPECT_EQ(params.loadingFileName(), QStringLiteral("picked.stl"));
    ASSERT_TRUE(waitFor([&] { return announced == 1; }));
    EXPECT_EQ(params.stlURL(), scratch / "picked.stl");
    EXPECT_EQ(params.openEdgeCount(), 0);
}

} // namespace
} // namespace brisvane
