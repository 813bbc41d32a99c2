#include "core/models/SimulationParameters.h"

#include "core/models/AppSettings.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace brisvane {
namespace {

// π rounded toward zero in single precision (0x40490FDA), as the renderer and the run use it.
constexpr float singlePi = 3.1415925f;

float radiansOf(double degrees) {
    return static_cast<float>(degrees) * singlePi / 180.0f;
}

std::int64_t clampedCount(std::int64_t value, AppSettings::IntRange range) {
    return std::clamp(value, range.lower, range.upper);
}

float clampedFactor(double value, AppSettings::DoubleRange range, double fallback) {
    return static_cast<float>(std::isfinite(value) ? std::clamp(value, range.lower, range.upper)
                                                   : fallback);
}

// A replaced body or result can hold hundreds of megabytes; returning them to the system takes
// long enough to stall the GUI thread, so the last reference is dropped on the thread pool.
template <typename T>
void releaseInBackground(std::shared_ptr<const T> previous) {
    if (previous) {
        QThreadPool::globalInstance()->start(
            [previous = std::move(previous)]() mutable { previous.reset(); });
    }
}

} // namespace

SimulationParameters::SimulationParameters(QObject* parent)
    : QObject(parent) {}

SimulationParameters::~SimulationParameters() = default;

void SimulationParameters::setStlURL(const std::optional<std::filesystem::path>& value) {
    stlURL_ = value;
    Q_EMIT stlURLChanged();
}

void SimulationParameters::setVelocity(double value) {
    velocity_ = value;
    Q_EMIT velocityChanged();
}

void SimulationParameters::setAlpha(double value) {
    alpha_ = value;
    Q_EMIT alphaChanged();
}

void SimulationParameters::setBeta(double value) {
    beta_ = value;
    Q_EMIT betaChanged();
}

void SimulationParameters::setDensity(double value) {
    density_ = value;
    Q_EMIT densityChanged();
}

void SimulationParameters::setTurbulenceModel(TurbulenceModel value) {
    turbulenceModel_ = value;
    Q_EMIT turbulenceModelChanged();
}

void SimulationParameters::setRegime(FlowRegime value) {
    regime_ = value;
    Q_EMIT regimeChanged();
}

void SimulationParameters::setSaRotationCorrection(bool value) {
    saRotationCorrection_ = value;
    Q_EMIT saRotationCorrectionChanged();
}

void SimulationParameters::setSaTransition(bool value) {
    saTransition_ = value;
    Q_EMIT saTransitionChanged();
}

void SimulationParameters::setMaxIterations(std::int64_t value) {
    maxIterations_ = value;
    Q_EMIT maxIterationsChanged();
}

void SimulationParameters::setLoadingFileName(const std::optional<QString>& value) {
    loadingFileName_ = value;
    Q_EMIT loadingFileNameChanged();
}

void SimulationParameters::setOpenEdgeCount(std::optional<std::int64_t> value) {
    openEdgeCount_ = value;
    Q_EMIT openEdgeCountChanged();
}

void SimulationParameters::setBodyInspection(std::shared_ptr<const BodyInspection> value) {
    bodyInspection_ = std::move(value);
    Q_EMIT bodyInspectionChanged();
}

void SimulationParameters::setIsRunning(bool value) {
    isRunning_ = value;
    Q_EMIT isRunningChanged();
}

void SimulationParameters::setMesh(std::shared_ptr<const TriangleMesh> value) {
    releaseInBackground(std::exchange(mesh_, std::move(value)));
    Q_EMIT meshChanged();
    setLastRunResult(nullptr);
    setOpenEdgeCount(std::nullopt);
    setBodyInspection(nullptr);
}

void SimulationParameters::setLastRunResult(std::shared_ptr<const SimulationResult> value) {
    releaseInBackground(std::exchange(lastRunResult_, std::move(value)));
    Q_EMIT lastRunResultChanged();
}

void SimulationParameters::setRotationX(double value) {
    const double previous = rotationX_;
    rotationX_ = value;
    Q_EMIT rotationXChanged();
    // Read back: an observer may have written the angle again while being notified.
    if (!(rotationX_ == previous)) {
        discardResultForNewOrientation();
    }
}

void SimulationParameters::setRotationY(double value) {
    const double previous = rotationY_;
    rotationY_ = value;
    Q_EMIT rotationYChanged();
    // Read back: an observer may have written the angle again while being notified.
    if (!(rotationY_ == previous)) {
        discardResultForNewOrientation();
    }
}

void SimulationParameters::setRotationZ(double value) {
    const double previous = rotationZ_;
    rotationZ_ = value;
    Q_EMIT rotationZChanged();
    // Read back: an observer may have written the angle again while being notified.
    if (!(rotationZ_ == previous)) {
        discardResultForNewOrientation();
    }
}

void SimulationParameters::discardResultForNewOrientation() {
    if (!isRunning_ && lastRunResult_) {
        setLastRunResult(nullptr);
    }
}

Vec3f SimulationParameters::rotationRadians() const {
    return {radiansOf(rotationX_), radiansOf(rotationY_), radiansOf(rotationZ_)};
}

SimulationInputs SimulationParameters::snapshot(const AppSettings* settings) const {
    SimulationInputs inputs;
    inputs.velocity = velocity_;
    inputs.alpha = alpha_;
    inputs.beta = beta_;
    inputs.density = density_;
    inputs.turbulenceModel = turbulenceModel_;
    inputs.regime = regime_;
    inputs.saRotationCorrection = saRotationCorrection_;
    inputs.saTransition = saTransition_;
    if (settings == nullptr) {
        inputs.maxIterations = maxIterations_;
        inputs.streamlineUpstreamFactor = static_cast<float>(AppSettings::defaultUpstreamFactor);
        inputs.streamlineDownstreamFactor =
            static_cast<float>(AppSettings::defaultDownstreamFactor);
        inputs.streamlineSeedCount = AppSettings::defaultSeedCount;
        return inputs;
    }
    inputs.maxIterations =
        clampedCount(settings->defaultMaxIterations(), AppSettings::maxIterationsRange);
    inputs.streamlineUpstreamFactor =
        clampedFactor(settings->streamlineUpstreamFactor(), AppSettings::upstreamFactorRange,
                      AppSettings::defaultUpstreamFactor);
    inputs.streamlineDownstreamFactor =
        clampedFactor(settings->streamlineDownstreamFactor(), AppSettings::downstreamFactorRange,
                      AppSettings::defaultDownstreamFactor);
    inputs.streamlineSeedCount =
        clampedCount(settings->streamlineSeedCount(), AppSettings::seedCountRange);
    return inputs;
}

} // namespace brisvane
