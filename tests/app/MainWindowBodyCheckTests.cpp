// The main window on the real run controller and importer: a body that cannot be meshed is
// named in the viewport, the status bar and the log as soon as it loads; a good body, or a newer
// one, shows no defect.
#include "app/ContentView.h"
#include "app/ControllerRunState.h"
#include "core/models/AppSettings.h"
#include "core/models/LogStore.h"
#include "core/models/RenderSettings.h"
#include "core/models/RequestHub.h"
#include "core/models/STLImporter.h"
#include "core/models/SimulationParameters.h"
#include "core/models/StlFixtures.h"
#include "pipeline/HistoryStore.h"
#include "pipeline/SimulationController.h"
#include "support/TestPaths.h"
#include "ui/panels/StatusBar.h"
#include "ui/viewport/ViewportInfoCard.h"
#include "ui/viewport/ViewportStatusCards.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace brisvane {
namespace {

namespace fs = std::filesystem;

struct WindowRig {
    test::ScratchDir runs{"brisvane-bodycheck-runs"};
    test::ScratchDir files{"brisvane-bodycheck-files"};
    test::ScratchDir prefs{"brisvane-bodycheck-prefs"};
    SimulationParameters parameters;
    RenderSettings render;
    LogStore log{LogStore::bootLines(QStringLiteral("OpenGL 3.3"))};
    HistoryStore history;
    AppSettings settings{std::make_unique<QSettings>(
        QString::fromStdString((prefs / "prefs.ini").string()), QSettings::IniFormat)};
    RequestHub hub;
    SimulationController controller{{test::installRoot(), runs.path()}};
    ControllerRunState run{&controller, &history};
    std::unique_ptr<ContentView> window;

    WindowRig() {
        controller.configure(&parameters, &log, &render, &history, &settings, &hub);
        window = std::make_unique<ContentView>(
            AppModels{&parameters, &render, &log, &history, &settings, &run,
                      test::installRoot() / "share/brisvane/shaders", test::installRoot(),
                      &controller, nullptr});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    fs::path write(const char* name, const TriangleMesh& body) {
        const fs::path path = files / name;
        body.writeBinarySTL(path);
        return path;
    }
    QFuture<void> load(const fs::path& path) {
        return STLImporter::load(path, parameters, STLImporter::readSTLFile, nullptr, hub);
    }
    bool waitFor(const QFuture<void>& load) {
        const bool ended = QTest::qWaitFor([&] { return load.isFinished(); }, 60000);
        QApplication::processEvents();
        return ended;
    }

    // Whether a card of this kind shows, once the viewport's transitions have ended.
    template <typename Card>
    bool shows() const {
        QTest::qWait(450);
        for (const Card* card : window->findChildren<Card*>())
            if (card->isVisibleTo(window.get()))
                return true;
        return false;
    }
    QString errorText() const { return window->findChild<ViewportErrorCard*>()->messageText(); }
    QString status() const { return window->findChild<StatusBar*>()->line().text; }
    QStringList errorLines() const {
        QStringList texts;
        for (const auto& line : log.lines())
            if (line.level == LogStore::Level::error)
                texts << line.text;
        return texts;
    }
};

TEST(MainWindowBodyCheck, TheDefectShowsAsSoonAsTheBodyLoads) {
    for (const test::BodyFixture& fixture : test::bodyFixtures()) {
        SCOPED_TRACE(fixture.file);
        WindowRig rig;
        ASSERT_TRUE(rig.waitFor(rig.load(rig.write(fixture.file, fixture.body))));
        if (fixture.reason == nullptr) {
            EXPECT_FALSE(rig.shows<ViewportErrorCard>());
            EXPECT_TRUE(rig.shows<ViewportInfoCard>());
            EXPECT_TRUE(rig.status().startsWith(QStringLiteral("Ready")))
                << rig.status().toStdString();
            EXPECT_TRUE(rig.errorLines().isEmpty());
            continue;
        }
        ASSERT_TRUE(rig.shows<ViewportErrorCard>());
        EXPECT_EQ(rig.window->findChild<ViewportErrorCard*>()->titleText(),
                  QStringLiteral("MESH FAILED"));
        EXPECT_TRUE(rig.errorText().startsWith(QString::fromUtf8(fixture.reason)))
            << rig.errorText().toStdString();
        EXPECT_TRUE(rig.status().startsWith(QStringLiteral("Failed \u00B7 The ")))
            << rig.status().toStdString();
        ASSERT_EQ(rig.errorLines().size(), 1);
        EXPECT_TRUE(rig.errorLines()[0].contains(QString::fromUtf8(fixture.reason).chopped(1)));
    }
}

TEST(MainWindowBodyCheck, ANewerBodyIsNotOverwrittenByTheOlderOnesInspection) {
    WindowRig rig;
    // Large enough that its inspection takes a while, and overlapping: a defect to leak.
    const fs::path big = rig.write("big.stl", test::merged(test::sphere({0, 0, 0}, 1, 400),
                                                           test::sphere({0.8f, 0, 0}, 1, 400)));
    const fs::path good = rig.write("sphere.stl", test::sphere({0, 0, 0}, 1, 24));

    // The newer body comes while the big one is being inspected. Whenever the big one's finding
    // arrives, before or after the newer body is shown, it must reach neither the window nor
    // the log.
    std::optional<QFuture<void>> newer;
    QObject context;
    QObject::connect(&rig.parameters, &SimulationParameters::meshChanged, &context, [&] {
        if (rig.parameters.stlURL() == big && !newer)
            newer = rig.load(good);
    });
    const QFuture<void> older = rig.load(big);
    ASSERT_TRUE(QTest::qWaitFor([&] { return newer.has_value(); }, 60000));
    ASSERT_TRUE(rig.waitFor(*newer));
    ASSERT_TRUE(rig.waitFor(older));

    EXPECT_EQ(rig.parameters.stlURL(), good);
    EXPECT_FALSE(rig.shows<ViewportErrorCard>());
    EXPECT_TRUE(rig.shows<ViewportInfoCard>());
    EXPECT_TRUE(rig.status().startsWith(QStringLiteral("Ready"))) << rig.status().toStdString();
    EXPECT_TRUE(rig.errorLines().isEmpty()) << rig.errorLines().join(u'\n').toStdString();
    EXPECT_EQ(rig.controller.phase(), RunPhase::idle());
}

} // namespace
} // namespace brisvane
