// The controller's wiring to the application's requests and its reaction to a new geometry,
// refused at once when it cannot be meshed.
#include "core/geometry/TriangleMesh.h"
#include "core/models/AppEnvironment.h"
#include "core/models/AppSettings.h"
#include "core/models/KeyShortcuts.h"
#include "core/models/RenderSettings.h"
#include "core/models/RequestHub.h"
#include "core/models/SimulationParameters.h"
#include "pipeline/BodyCheck.h"
#include "pipeline/HistoryStore.h"
#include "pipeline/RunDirectories.h"
#include "pipeline/RunStageError.h"
#include "pipeline/SimulationController.h"

#include <QThreadPool>

namespace brisvane {

void SimulationController::configure(SimulationParameters* parameters, LogStore* log,
                                     RenderSettings* render, HistoryStore* history,
                                     AppSettings* appSettings, RequestHub* hub) {
    if (!parameters_.isNull()) {
        return;
    }
    parameters_ = parameters;
    log_ = log;
    render_ = render;
    history_ = history;
    appSettings_ = appSettings;

    RequestHub& requests = hub != nullptr ? *hub : RequestHub::shared();
    requests.observe(RequestName::runSimulationRequested, this, [this](const QVariant&) { run(); });
    requests.observe(RequestName::runDemoRequested, this, [this](const QVariant&) { runDemo(); });
    requests.observe(RequestName::cancelSimulationRequested, this,
                     [this](const QVariant&) { cancel(); });
    requests.observe(RequestName::geometryLoaded, parameters, this,
                     [this](const QVariant&) { logGeometryLoaded(); });
    // The result on screen is gone while idle (the body was turned, another body came): its
    // outcome and its history go with it, so that no figure describes a result no longer shown.
    connect(parameters, &SimulationParameters::lastRunResultChanged, this, [this] {
        const SimulationParameters* shown = parameters_.data();
        HistoryStore* history = history_.data();
        if (shown == nullptr || shown->lastRunResult() || phase_.isActive()) {
            return;
        }
        if (phase_ == RunPhase::idle() && !summary_ && !(history && history->hasData())) {
            return; // nothing left to clear
        }
        clearOutcomeForNewGeometry();
        if (history != nullptr && history->hasData()) {
            history->reset();
        }
    });
    requests.observe(RequestName::geometryLoadFailed, this, [this](const QVariant& line) {
        if (LogStore* log = log_.data()) {
            log->append(line.toString(), LogStore::Level::error);
        }
    });

    if (!AppEnvironment::isRunningTests()) {
        QThreadPool::globalInstance()->start(
            [folder = places_.runsFolder] { RunDirectories::prune(folder, std::nullopt, {}, 2); },
            QThread::LowPriority);
    }
}

void SimulationController::logGeometryLoaded() {
    clearOutcomeForNewGeometry();
    const SimulationParameters* parameters = parameters_.data();
    LogStore* log = log_.data();
    if (parameters == nullptr || log == nullptr) {
        return;
    }
    const std::shared_ptr<const TriangleMesh> loaded = parameters->mesh();
    if (!loaded) {
        return;
    }
    const std::optional<std::filesystem::path> url = parameters->stlURL();
    const QString name =
        url ? QString::fromStdString(url->filename().string()) : QStringLiteral("geometry");
    const TriangleMesh& mesh = *loaded;
    const auto facets = static_cast<std::int64_t>(mesh.positions().size() / 3);
    log->append(LogStore::loadedLine(name, facets, mesh.boundingMax() - mesh.boundingMin()),
                LogStore::Level::info);
    if (const auto openEdges = parameters->openEdgeCount(); openEdges && *openEdges >= 1) {
        log->append(LogStore::openEdgesLine(*openEdges), LogStore::Level::warn);
    }
    log->append(QStringLiteral("Ready. Press ") +
                    KeyShortcuts::shortcutText(KeyShortcuts::Command::runSimulation) +
                    QStringLiteral(" to run."),
                LogStore::Level::info);
    // A body that cannot be meshed: the user hears why now, not when a run starts; Run repeats it.
    if (const auto& inspection = parameters->bodyInspection(); inspection && inspection->defect) {
        refuseBody(*inspection);
    }
}

void SimulationController::refuseBody(const BodyInspection& inspection) {
    const std::exception_ptr error = std::make_exception_ptr(RunStageError(
        RunStage::mesh,
        std::make_exception_ptr(BodyRefused(inspection.defect.value_or(BodyDefect::noFacets),
                                            BodyCheck::refusal(inspection)))));
    const SimulationParameters* parameters = parameters_.data();
    const RunPhase failed =
        failurePhase(error, parameters != nullptr ? parameters->openEdgeCount() : std::nullopt);
    if (LogStore* log = log_.data()) {
        log->append(failureLine(QString::fromStdString(failed.stage()), error),
                    LogStore::Level::error);
    }
    // A run going on (a body loaded meanwhile) keeps its own phase.
    if (!phase_.isActive()) {
        setPhase(failed);
    }
}

void SimulationController::clearOutcomeForNewGeometry() {
    if (phase_.isActive()) {
        return;
    }
    setPhase(RunPhase::idle());
    setSummary(std::nullopt);
    if (!discardedRunDirectory_) {
        return;
    }
    const std::filesystem::path folder = *discardedRunDirectory_;
    discardedRunDirectory_.reset();
    QThreadPool::globalInstance()->start(
        [folder, runs = places_.runsFolder] {
            // Only a run folder directly in the runs folder is ever deleted.
            if (const auto name = RunDirectories::name(folder, runs)) {
                RunDirectories::remove(*name, runs);
            }
        },
        QThread::LowPriority);
}

} // namespace brisvane
