#pragma once

#include "core/models/LogStore.h"
#include "core/models/RunPhase.h"
#include "core/models/RunSummary.h"
#include "core/models/SimulationInputs.h"
#include "core/models/SimulationResult.h"
#include "core/models/StopReason.h"
#include "pipeline/SolverRunner.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace brisvane {

class AppSettings;
struct BodyInspection;
class HistoryStore;
class RenderSettings;
class RequestHub;
class SimulationParameters;

/// The run orchestrator: starts a run of the loaded body or of the demo, follows its events,
/// cancels it, and completes it into the published run state. One per application, on the GUI
/// thread. A run's work happens on one worker thread of its own.
class SimulationController final : public QObject {
    Q_OBJECT

public:
    /// `places`: where runs find their tools and make their folders (the user's private one).
    explicit SimulationController(SolverRunner::Places places, QObject* parent = nullptr);
    /// Stops a run still going (its tool included) and waits for its worker.
    ~SimulationController() override;

    const RunPhase& phase() const { return phase_; }
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }
    const std::optional<RunSummary>& summary() const { return summary_; }
    std::optional<std::int64_t> meshCells() const { return meshCells_; }
    std::int64_t maxIterations() const { return maxIterations_; }
    bool isCancelling() const { return isCancelling_; }

    /// Wires the long-lived objects (first call only), registers the request observers on
    /// `hub` and, outside tests, prunes old run folders in the background.
    void configure(SimulationParameters* parameters, LogStore* log, RenderSettings* render,
                   HistoryStore* history, AppSettings* appSettings, RequestHub* hub = nullptr);

    /// Starts a run of the loaded body, turned by the user's orientation; does nothing unless
    /// the run could start (see `canRun`) and the body has a location. A body whose inspection
    /// at load found a defect is refused at once with its reason, as its mesh stage would.
    void run();
    /// Starts the NACA 0012 demo run unless a run is active.
    void runDemo();
    /// Asks the current run to stop; the completion sets the phase.
    void cancel();
    /// Parameters wired, no run active, a mesh loaded and no file loading.
    bool canRun() const;

    /// Drops the previous outcome unless a run is active, and deletes a failed or cancelled
    /// run's folder in the background.
    void clearOutcomeForNewGeometry();

    /// The log line of a successful run and its level. `stopReasonKnown` false (the solver named
    /// no reason) says "Solver stopped" instead of claiming the iteration cap.
    static std::pair<QString, LogStore::Level> finishLine(const RunSummary& summary,
                                                          bool stopReasonKnown = true);
    static QString waterTightMessage(std::int64_t openEdges);
    /// Always `failed`; the water-tight message only when gmsh made no usable volume mesh of a
    /// body with open edges.
    static RunPhase failurePhase(const std::exception_ptr& error,
                                 std::optional<std::int64_t> openEdgeCount);
    static QString failureLine(const QString& stage, const std::exception_ptr& error);

Q_SIGNALS:
    void phaseChanged();
    void startedAtChanged();
    void summaryChanged();
    void meshCellsChanged();
    void maxIterationsChanged();
    void isCancellingChanged();

private:
    struct Outcome {
        std::optional<SimulationResult> result;
        std::exception_ptr error;
    };

    void launch(std::optional<SolverRunner::STLContext> stl);
    void apply(const SolverRunner::Event& event, std::int64_t runID);
    void complete(std::int64_t runID, Outcome outcome, const SimulationInputs& inputs,
                  std::chrono::steady_clock::time_point started);
    void logGeometryLoaded();
    /// Fails with the reason the inspection found, as a run's mesh stage does, without a run.
    void refuseBody(const BodyInspection& inspection);

    void setPhase(RunPhase value);
    void setStartedAt(std::optional<QDateTime> value);
    void setSummary(std::optional<RunSummary> value);
    void setMeshCells(std::optional<std::int64_t> value);
    void setMaxIterations(std::int64_t value);
    void setIsCancelling(bool value);

    SolverRunner::Places places_;

    RunPhase phase_;
    std::optional<QDateTime> startedAt_;
    std::optional<RunSummary> summary_;
    std::optional<std::int64_t> meshCells_;
    std::int64_t maxIterations_ = 200;
    bool isCancelling_ = false;

    QPointer<SimulationParameters> parameters_;
    QPointer<LogStore> log_;
    QPointer<RenderSettings> render_;
    QPointer<HistoryStore> history_;
    QPointer<AppSettings> appSettings_;

    std::jthread runTask_;
    std::int64_t runID_ = 0;
    std::optional<std::chrono::steady_clock::time_point> cancelRequestedAt_;
    std::optional<std::filesystem::path> activeRunDirectory_;
    std::optional<std::filesystem::path> discardedRunDirectory_;
};

} // namespace brisvane
