// Starting, following, cancelling and completing runs.
#include "pipeline/SimulationController.h"

#include "core/fields/Cancelled.h"
#include "core/geometry/TriangleMesh.h"
#include "core/models/AppSettings.h"
#include "core/models/RenderSettings.h"
#include "core/models/SimulationParameters.h"
#include "pipeline/HistoryStore.h"
#include "pipeline/RunDirectories.h"

#include <QMetaObject>
#include <QUuid>

#include <cmath>
#include <vector>

namespace brisvane {

SimulationController::SimulationController(SolverRunner::Places places, QObject* parent)
    : QObject(parent)
    , places_(std::move(places)) {}

SimulationController::~SimulationController() {
    // The stop request ends the tool, and the worker's wait for this thread to take the tool's
    // last lines is bounded, so the join that follows ends even with this thread blocked.
    runTask_.request_stop();
}

bool SimulationController::canRun() const {
    const SimulationParameters* parameters = parameters_.data();
    return parameters != nullptr && !phase_.isActive() && parameters->mesh() &&
           !parameters->loadingFileName().has_value();
}

void SimulationController::run() {
    const SimulationParameters* parameters = parameters_.data();
    if (parameters == nullptr || phase_.isActive()) {
        return;
    }
    const std::shared_ptr<const TriangleMesh> mesh = parameters->mesh();
    const std::optional<std::filesystem::path> url = parameters->stlURL();
    if (!mesh || parameters->loadingFileName() || !url) {
        return;
    }
    if (const auto& inspection = parameters->bodyInspection(); inspection && inspection->defect) {
        refuseBody(*inspection);
        return;
    }
    const auto turned =
        std::make_shared<const TriangleMesh>(mesh->rotated(parameters->rotationRadians()));
    launch(SolverRunner::STLContext{*url, turned});
}

void SimulationController::runDemo() {
    if (phase_.isActive()) {
        return;
    }
    // The demo brings its own airfoil: a body left loaded would stand in the title, the sidebar
    // and the viewport beside a result that is not its own.
    if (SimulationParameters* parameters = parameters_.data();
        parameters != nullptr && parameters->mesh()) {
        if (LogStore* log = log_.data()) {
            const auto url = parameters->stlURL();
            log->append(QStringLiteral("Closed %1 for the NACA0012 demo")
                            .arg(url ? QString::fromStdString(url->filename().string())
                                     : QStringLiteral("the body")),
                        LogStore::Level::info);
        }
        parameters->setStlURL(std::nullopt);
        parameters->setMesh(nullptr);
    }
    launch(std::nullopt);
}

void SimulationController::cancel() {
    if (!phase_.isActive() || isCancelling_) {
        return;
    }
    setIsCancelling(true);
    cancelRequestedAt_ = std::chrono::steady_clock::now();
    runTask_.request_stop();
}

void SimulationController::launch(std::optional<SolverRunner::STLContext> stl) {
    SimulationParameters* parameters = parameters_.data();
    LogStore* log = log_.data();
    HistoryStore* history = history_.data();
    if (parameters == nullptr || log == nullptr || render_.isNull() || history == nullptr ||
        appSettings_.isNull()) {
        return;
    }
    const SimulationInputs inputs = parameters->snapshot(appSettings_.data());
    parameters->setMaxIterations(inputs.maxIterations);
    setMaxIterations(inputs.maxIterations);
    setSummary(std::nullopt);
    setMeshCells(std::nullopt);
    setIsCancelling(false);
    cancelRequestedAt_.reset();
    // Elapsed times come from the monotonic clock; the published start is the wall time.
    const auto started = std::chrono::steady_clock::now();
    setStartedAt(QDateTime::currentDateTime());
    setPhase(stl ? RunPhase::meshing() : RunPhase::solving());

    std::optional<std::filesystem::path> shown;
    if (const std::shared_ptr<const SimulationResult> last = parameters->lastRunResult()) {
        shown = last->runDirectory;
    }
    std::vector<std::filesystem::path> discarded;
    if (discardedRunDirectory_) {
        discarded.push_back(*discardedRunDirectory_);
    }
    discardedRunDirectory_.reset();
    activeRunDirectory_.reset();
    parameters->setLastRunResult(nullptr);
    parameters->setIsRunning(true);
    const std::int64_t runID = ++runID_;

    // The previous run's worker has ended (it completed before this one could start); the
    // assignment joins what is left of it.
    QPointer<SimulationController> self(this);
    runTask_ = std::jthread([self, places = places_, shown, discarded, inputs, log, history,
                             stl = std::move(stl), runID, started](std::stop_token stop) {
        // Old folders go first; a cancel meanwhile is noticed by the runner's first check.
        RunDirectories::prune(places.runsFolder, shown, discarded, 2);

        const SolverRunner::EventSink events = [self, runID](const SolverRunner::Event& event) {
            if (!self.isNull()) {
                self->apply(event, runID);
            }
        };
        Outcome outcome;
        try {
            SolverRunner runner(places, stop);
            outcome.result = runner.run(inputs, *log, history, stl, events);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, runID, outcome = std::move(outcome), inputs, started]() mutable {
                if (!self.isNull()) {
                    self->complete(runID, std::move(outcome), inputs, started);
                }
            },
            Qt::QueuedConnection);
    });
}

void SimulationController::apply(const SolverRunner::Event& event, std::int64_t runID) {
    if (runID != runID_ || !phase_.isActive()) {
        return;
    }
    switch (event.kind()) {
    case SolverRunner::Event::Kind::phase:
        setPhase(event.phaseValue());
        break;
    case SolverRunner::Event::Kind::meshCells:
        setMeshCells(event.cellCount());
        break;
    case SolverRunner::Event::Kind::runDirectory:
        activeRunDirectory_ = event.directory();
        break;
    }
}

void SimulationController::complete(std::int64_t runID, Outcome outcome,
                                    const SimulationInputs& inputs,
                                    std::chrono::steady_clock::time_point started) {
    if (runID != runID_) {
        return;
    }
    // Its last act was to post this call: the join is immediate.
    if (runTask_.joinable()) {
        runTask_.join();
    }
    if (outcome.result) {
        const SimulationResult& result = *outcome.result;
        std::optional<std::int64_t> latest;
        std::optional<double> cl;
        std::optional<double> cd;
        if (const HistoryStore* history = history_.data()) {
            latest = history->latestIteration();
            cl = history->latestValue("CL");
            cd = history->latestValue("CD");
        }
        RunSummary summary;
        summary.elapsedSeconds = result.elapsedSeconds;
        if (latest && *latest < std::numeric_limits<std::int64_t>::max()) {
            summary.iterations = *latest + 1;
        } else if (latest) {
            summary.iterations = latest;
        } else if (result.stopReason &&
                   result.stopReason->kind == SU2Output::StopReason::Kind::iterationCap) {
            summary.iterations = result.stopReason->count;
        }
        summary.maxIterations = inputs.maxIterations;
        summary.cells = meshCells_ ? meshCells_ : result.meshCells;
        summary.cl = cl;
        summary.cd = cd;
        summary.converged =
            result.stopReason && result.stopReason->kind == SU2Output::StopReason::Kind::converged;

        auto shared = std::make_shared<const SimulationResult>(std::move(*outcome.result));
        if (SimulationParameters* parameters = parameters_.data()) {
            parameters->setLastRunResult(shared);
        }
        if (RenderSettings* render = render_.data()) {
            if (shared->surfaceField) {
                render->setColormapEnabled(true);
            }
            if (shared->streamlines) {
                render->setStreamlinesEnabled(true);
            }
            if (shared->vortex) {
                render->setVortexEnabled(true);
            }
            render->setReframeRequestID(QUuid::createUuid());
        }
        setMeshCells(summary.cells);
        setSummary(summary);
        const auto [text, level] = finishLine(summary, shared->stopReason.has_value());
        if (LogStore* log = log_.data()) {
            log->append(text, level);
        }
        setPhase(RunPhase::finished(summary.converged));
    } else {
        discardedRunDirectory_ = activeRunDirectory_;
        bool cancelled = isCancelling_;
        try {
            std::rethrow_exception(outcome.error);
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (...) {
        }
        if (!cancelled) {
            const SimulationParameters* parameters = parameters_.data();
            const RunPhase failed = failurePhase(
                outcome.error, parameters != nullptr ? parameters->openEdgeCount() : std::nullopt);
            if (LogStore* log = log_.data()) {
                log->append(failureLine(QString::fromStdString(failed.stage()), outcome.error),
                            LogStore::Level::error);
            }
            setPhase(failed);
        } else {
            const auto end = cancelRequestedAt_.value_or(std::chrono::steady_clock::now());
            const double seconds = std::chrono::duration<double>(end - started).count();
            if (LogStore* log = log_.data()) {
                log->append(QStringLiteral("Cancelled by user after ") +
                                QString::number(std::llround(seconds)) + QStringLiteral(" s"),
                            LogStore::Level::warn);
            }
            setPhase(RunPhase::cancelled());
        }
    }
    if (SimulationParameters* parameters = parameters_.data()) {
        parameters->setIsRunning(false);
    }
    setIsCancelling(false);
    activeRunDirectory_.reset();
}

void SimulationController::setPhase(RunPhase value) {
    phase_ = std::move(value);
    Q_EMIT phaseChanged();
}

void SimulationController::setStartedAt(std::optional<QDateTime> value) {
    startedAt_ = std::move(value);
    Q_EMIT startedAtChanged();
}

void SimulationController::setSummary(std::optional<RunSummary> value) {
    summary_ = std::move(value);
    Q_EMIT summaryChanged();
}

void SimulationController::setMeshCells(std::optional<std::int64_t> value) {
    meshCells_ = value;
    Q_EMIT meshCellsChanged();
}

void SimulationController::setMaxIterations(std::int64_t value) {
    maxIterations_ = value;
    Q_EMIT maxIterationsChanged();
}

void SimulationController::setIsCancelling(bool value) {
    isCancelling_ = value;
    Q_EMIT isCancellingChanged();
}

} // namespace brisvane
