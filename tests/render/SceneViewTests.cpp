// The viewport host and its input view in a real window with a real OpenGL context: model
// changes reach the renderer once per event-loop turn and each action once per change; the
// view draws only while something moves; pointer, wheel and keys move the camera and toggle
// orientation mode.
#include "core/fields/Streamlines.h"
#include "core/fields/SurfaceField.h"
#include "core/geometry/STLParser.h"
#include "core/models/RenderSettings.h"
#include "core/models/SimulationParameters.h"
#include "render/ArcBallView.h"
#include "render/SceneView.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace brisvane {
namespace {

std::shared_ptr<const TriangleMesh> sampleSphere() {
    std::ifstream in(test::installRoot() / "share/brisvane/samples/sphere.stl", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    return std::make_shared<const TriangleMesh>(STLParser::parse(std::as_bytes(std::span(bytes))));
}

// A few straight lines far from the origin.
std::shared_ptr<const Streamlines> farLines() {
    auto s = std::make_shared<Streamlines>();
    for (std::uint32_t l = 0; l < 4; ++l) {
        for (std::uint32_t i = 0; i < 10; ++i) {
            s->interleavedVertices.insert(s->interleavedVertices.end(),
                                          {40.0f + float(i), float(l), 0, 1});
            if (i > 0) {
                s->indices.insert(s->indices.end(), {l * 10 + i - 1, l * 10 + i});
            }
        }
    }
    s->vertexCount = 40;
    s->indexCount = std::int64_t(s->indices.size());
    s->boundingMin = {40, 0, 0};
    s->boundingMax = {49, 3, 0};
    return s;
}

std::shared_ptr<const SurfaceField> surfaceOf(const TriangleMesh& mesh) {
    auto field = std::make_shared<SurfaceField>();
    const WeldedMesh welded = mesh.welded();
    field->positions = welded.positions;
    field->indices = welded.indices;
    field->scalar.assign(welded.positions.size(), 0.5f);
    field->boundingMin = mesh.boundingMin();
    field->boundingMax = mesh.boundingMax();
    return field;
}

std::shared_ptr<const SimulationResult> resultIn(const char* folder,
                                                 std::shared_ptr<const SurfaceField> surface,
                                                 std::shared_ptr<const Streamlines> lines) {
    auto result = std::make_shared<SimulationResult>();
    result->runDirectory = folder;
    result->surfaceField = std::move(surface);
    result->streamlines = std::move(lines);
    return result;
}

void spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

class SceneViewTest : public testing::Test {
protected:
    void SetUp() override {
        qunsetenv("BRISVANE_REDUCE_MOTION");
        host = std::make_unique<SceneView>(parameters, settings,
                                           test::installRoot() / "share/brisvane/shaders");
        host->resize(800, 600);
        host->show();
        QElapsedTimer timer;
        timer.start();
        while (view().renderer() == nullptr && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_NE(view().renderer(), nullptr) << view().setupError().toStdString();
        spin(50);
    }
    void TearDown() override { qunsetenv("BRISVANE_REDUCE_MOTION"); }

    ArcBallView& view() { return host->inputView(); }
    SceneRenderer& renderer() { return *view().renderer(); }

    void loadSphere(const char* path = "/bodies/sphere.stl") {
        parameters.setMesh(sampleSphere());
        parameters.setStlURL(std::filesystem::path(path));
        spin(30);
    }

    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, view().mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(&view(), &event);
    }
    void drag(const QPointF& from, const QPointF& to, Qt::MouseButton button,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, from, button, button, modifiers);
        mouse(QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    }
    void wheel(const QPoint& pixels, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QPoint& angle = {}) {
        QWheelEvent event(QPointF(400, 300), view().mapToGlobal(QPointF(400, 300)), pixels, angle,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view(), &event);
    }

    SimulationParameters parameters;
    RenderSettings settings;
    std::unique_ptr<SceneView> host;
};

TEST_F(SceneViewTest, ChangesInOneTurnMakeOneUpdateAndEachActionRunsOncePerChange) {
    const int before = host->actions().synchronisations;
    const int reframes = host->actions().reframes;
    settings.setWireframe(true);
    settings.setShowGrid(false);
    parameters.setAlpha(5);
    parameters.setMesh(sampleSphere());
    parameters.setStlURL(std::filesystem::path("/bodies/sphere.stl"));
    spin(30);
    EXPECT_EQ(host->actions().synchronisations, before + 1);
    EXPECT_EQ(host->actions().uploads, 1);
    EXPECT_EQ(host->actions().reframes, reframes) << "no new reframe request";
    EXPECT_TRUE(renderer().wireframe);
    EXPECT_FALSE(renderer().showGrid);

    // Equal assignments publish, but change nothing the renderer holds.
    parameters.setStlURL(std::filesystem::path("/bodies/sphere.stl"));
    settings.setWireframe(true);
    spin(30);
    EXPECT_EQ(host->actions().uploads, 1);

    settings.setReframeRequestID(QUuid::createUuid());
    settings.requestView(ViewPreset::top);
    spin(30);
    EXPECT_EQ(host->actions().reframes, reframes + 1);
    EXPECT_EQ(host->actions().presets, 1);
    settings.setViewPresetRequestID(std::nullopt);
    spin(30);
    EXPECT_EQ(host->actions().presets, 1);

    parameters.setMesh(nullptr);
    spin(30);
    EXPECT_EQ(host->actions().clears, 1);
    EXPECT_EQ(renderer().meshIndexCount, 0);
}

TEST_F(SceneViewTest, AReframeTurnsTheCameraBackToTheIsoViewAndSaysSo) {
    loadSphere();
    for (const char* how : {"fit to view", "reset view"}) {
        settings.requestView(ViewPreset::top);
        spin(30);
        ASSERT_EQ(settings.viewPreset(), ViewPreset::top);
        // Fit to View and Reset View both ask for a reframe.
        settings.setReframeRequestID(QUuid::createUuid());
        spin(30);
        EXPECT_EQ(settings.viewPreset(), ViewPreset::iso) << how;
        EXPECT_TRUE(settings.viewPresetIsCurrent()) << how;
        const auto [azimuth, elevation] = SceneRenderer::presetAngles(ViewPreset::iso);
        EXPECT_NEAR(renderer().framing.camera.azimuth, azimuth, 1e-5f) << how;
        EXPECT_NEAR(renderer().framing.camera.elevation, elevation, 1e-5f) << how;
    }
}

TEST_F(SceneViewTest, ReopeningAFileAtTheSamePathUploadsTheNewBody) {
    loadSphere();
    ASSERT_EQ(host->actions().uploads, 1);
    parameters.setMesh(sampleSphere()); // read again from the same path after an edit
    spin(30);
    EXPECT_EQ(host->actions().uploads, 2);
}

TEST_F(SceneViewTest, ResultFromAnotherRunFolderReplacesEveryPartOfTheOldOne) {
    loadSphere();
    settings.setStreamlinesEnabled(true);
    parameters.setLastRunResult(resultIn("/runs/a", surfaceOf(*parameters.mesh()), farLines()));
    spin(30);
    ASSERT_NE(renderer().ribbonPointBuffer, nullptr);
    ASSERT_NE(renderer().surfaceBuffer, nullptr);
    EXPECT_EQ(host->actions().resultUploads, 1);

    parameters.setLastRunResult(resultIn("/runs/a", nullptr, nullptr));
    spin(30);
    EXPECT_EQ(host->actions().resultUploads, 1) << "same folder: nothing to do";

    parameters.setLastRunResult(resultIn("/runs/b", surfaceOf(*parameters.mesh()), nullptr));
    spin(30);
    EXPECT_EQ(host->actions().resultUploads, 2);
    EXPECT_EQ(renderer().ribbonPointBuffer, nullptr) << "ribbons of the older run are gone";
    EXPECT_NE(renderer().surfaceBuffer, nullptr);
}

TEST_F(SceneViewTest, NewBodyIsFramedWithoutTheOldResult) {
    loadSphere();
    settings.setStreamlinesEnabled(true);
    parameters.setLastRunResult(resultIn("/runs/a", nullptr, farLines()));
    spin(30);
    renderer().framing.advanceAnimations(1e9);
    EXPECT_GT(renderer().camera().target.x, 10) << "the ribbons far away are framed";

    // A new body drops the result in the same model change.
    loadSphere("/bodies/other.stl");
    const TriangleMesh& mesh = *parameters.mesh();
    const Vec3f centre = (mesh.boundingMin() + mesh.boundingMax()) * 0.5f;
    EXPECT_EQ(renderer().ribbonPointBuffer, nullptr);
    EXPECT_LT(length(renderer().camera().target - centre), 1e-4f);
}

TEST_F(SceneViewTest, SnapshotIsAnsweredOnceWithAnImageOfTheView) {
    loadSphere();
    int calls = 0;
    std::optional<QImage> image;
    settings.requestSnapshot([&](std::optional<QImage> delivered) {
        ++calls;
        image = std::move(delivered);
    });
    QElapsedTimer timer;
    timer.start();
    while (calls == 0 && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    spin(100);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(image);
    const qreal ratio = view().devicePixelRatioF();
    EXPECT_EQ(image->size(), QSize(int(800 * ratio), int(600 * ratio)));
    EXPECT_EQ(host->actions().snapshots, 1);
}

TEST_F(SceneViewTest, StillSceneDrawsNoFurtherFramesAndAnimatedRibbonsKeepDrawing) {
    loadSphere();
    spin(400); // let the framing tween finish
    const long long settled = view().framesDrawn();
    spin(300);
    EXPECT_EQ(view().framesDrawn(), settled) << "no redraw loop when nothing moves";

    settings.setStreamlinesEnabled(true);
    parameters.setLastRunResult(resultIn("/runs/a", nullptr, farLines()));
    spin(600);
    const long long animated = view().framesDrawn();
    spin(300);
    EXPECT_GT(view().framesDrawn(), animated + 3) << "the ribbons animate";

    qputenv("BRISVANE_REDUCE_MOTION", "1");
    settings.setFlowAnimation(true); // any change makes the host read the setting again
    spin(600);
    const long long reduced = view().framesDrawn();
    spin(300);
    EXPECT_EQ(view().framesDrawn(), reduced) << "reduced motion stops the animation";
}

TEST_F(SceneViewTest, DragsOrbitAndPanTheWheelZoomsWithinFiniteBounds) {
    loadSphere();
    spin(400);
    ArcBallCamera& camera = renderer().camera();
    const float azimuth = camera.azimuth;
    drag({100, 100}, {200, 100}, Qt::LeftButton);
    EXPECT_NEAR(camera.azimuth, azimuth - 1.0f, 1e-5f);
    EXPECT_FALSE(settings.viewPresetIsCurrent()) << "an orbit ends the preset";

    const float elevation = camera.elevation;
    const Vec3f target = camera.target;
    drag({100, 100}, {150, 130}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(camera.elevation, elevation);
    EXPECT_GT(length(camera.target - target), 0);
    const Vec3f panned = camera.target;
    drag({100, 100}, {150, 130}, Qt::RightButton);
    EXPECT_GT(length(camera.target - panned), 0);
    const Vec3f rightPanned = camera.target;
    drag({100, 100}, {150, 130}, Qt::MiddleButton);
    EXPECT_GT(length(camera.target - rightPanned), 0);
    EXPECT_EQ(camera.elevation, elevation) << "middle-drag pans";
    drag({100, 100}, {100, 130}, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_NE(camera.elevation, elevation) << "Shift+middle-drag orbits";

    drag({100, 500}, {100, -2000}, Qt::LeftButton); // far upward
    EXPECT_EQ(camera.elevation, -camera.elevationLimit);

    const float distance = camera.distance;
    wheel({0, 10});
    EXPECT_NEAR(camera.distance, distance * std::exp(-0.5f), distance * 1e-5f);
    const float beforeNotch = camera.distance;
    wheel({}, Qt::NoModifier, {0, 120}); // one notch of a mouse wheel, no pixel delta
    EXPECT_LT(camera.distance, beforeNotch);
    const Vec3f beforePan = camera.target;
    wheel({0, 20}, Qt::ShiftModifier);
    EXPECT_GT(length(camera.target - beforePan), 0) << "Shift+scroll pans";
    wheel({0, -1000000});
    EXPECT_TRUE(std::isfinite(camera.distance));
    EXPECT_LE(camera.distance, ArcBallView::maxZoomDistance(camera));
    wheel({0, 1000000});
    EXPECT_EQ(camera.distance, 0.001f);
}

TEST_F(SceneViewTest, ClickOnTheBodyEntersOrientationModeAndEscapeLeavesIt) {
    loadSphere();
    spin(400);
    const QPointF centre(400, 300);
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, centre + QPointF(3, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre + QPointF(3, 0), Qt::LeftButton, Qt::NoButton);
    spin(30);
    EXPECT_TRUE(settings.orientMode()) << "a move of 3 points is still a click";
    EXPECT_TRUE(renderer().orientMode());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &escape);
    spin(30);
    EXPECT_FALSE(settings.orientMode());
    EXPECT_FALSE(renderer().orientMode());

    // Clicks on empty space leave it; a running simulation forbids entering it.
    parameters.setIsRunning(true);
    spin(30);
    drag(centre, centre, Qt::LeftButton);
    spin(30);
    EXPECT_FALSE(settings.orientMode());
}

TEST_F(SceneViewTest, RingDragTurnsTheBodyAndShiftSnaps) {
    loadSphere();
    settings.setOrientMode(true);
    // The scan and the drag must see one camera: wait out the framing tweens, however slow
    // the machine.
    QElapsedTimer timer;
    timer.start();
    do {
        spin(50);
    } while (renderer().framing.isAnimating() && timer.elapsed() < 10000);
    ASSERT_FALSE(renderer().framing.isAnimating());
    ASSERT_TRUE(renderer().orientMode());
    // Find a point on a ring by scanning the view.
    std::optional<QPointF> onRing;
    for (int x = 0; x < 800 && !onRing; x += 2) {
        const Vec2f p{float(x), 300};
        if (renderer().ringHit(p)) {
            onRing = QPointF(x, 600 - 300);
        }
    }
    ASSERT_TRUE(onRing);
    mouse(QEvent::MouseButtonPress, *onRing, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view().dragMode(), ArcBallView::DragMode::ring);
    mouse(QEvent::MouseMove, *onRing + QPointF(0, -40), Qt::NoButton, Qt::LeftButton);
    const double turned = std::abs(parameters.rotationX()) + std::abs(parameters.rotationY()) +
                          std::abs(parameters.rotationZ());
    EXPECT_GT(turned, 0.5);
    mouse(QEvent::MouseMove, *onRing + QPointF(0, -41), Qt::NoButton, Qt::LeftButton,
          Qt::ShiftModifier);
    for (const double angle :
         {parameters.rotationX(), parameters.rotationY(), parameters.rotationZ()}) {
        EXPECT_NEAR(std::remainder(angle, 15.0), 0, 1e-6) << angle;
    }
    mouse(QEvent::MouseButtonRelease, *onRing + QPointF(0, -41), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view().dragMode(), ArcBallView::DragMode::none);
    EXPECT_FALSE(renderer().activeRing);
}

} // namespace
} // namespace brisvane
