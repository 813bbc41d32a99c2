#pragma once

#include "core/models/LogStore.h"
#include "core/models/RunPhase.h"
#include "core/models/SimulationInputs.h"
#include "core/models/SimulationResult.h"
#include "core/models/StopReason.h"
#include "core/models/TurbulenceModel.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace brisvane {

class HistoryFollower;
class HistoryStore;
class RunFolderLock;
class TriangleMesh;

/// One simulation, from the user's body (or the built-in NACA 0012 demo) to a
/// `SimulationResult`. A runner serves one run and does all its work on the calling thread, a
/// run's worker thread; its log lines and events cross to the GUI thread one at a time, each
/// awaited before the next step. Cancellation is the stop token given at construction: the
/// running tool is stopped and `Cancelled` is thrown, never wrapped in a stage.
class SolverRunner {
public:
    /// The body of one run, already turned by the user's orientation, in the application frame.
    struct STLContext {
        std::filesystem::path url;
        std::shared_ptr<const TriangleMesh> mesh;
    };

    /// What the solver launch hands to the harvest.
    struct SolveOutcome {
        /// From just before the solver starts until it and the history poll have ended.
        double elapsedSeconds = 0;
        /// From the last output line that names one.
        std::optional<SU2Output::StopReason> stopReason{};

        friend bool operator==(const SolveOutcome&, const SolveOutcome&) = default;
    };

    /// The runner's progress, the only channel to the controller while a run goes on.
    class Event {
    public:
        enum class Kind { phase, meshCells, runDirectory };

        static Event phase(RunPhase value);
        static Event meshCells(std::int64_t count);
        static Event runDirectory(std::filesystem::path folder);

        Kind kind() const { return kind_; }
        const RunPhase& phaseValue() const { return phase_; }
        std::int64_t cellCount() const { return cells_; }
        const std::filesystem::path& directory() const { return directory_; }

        friend bool operator==(const Event&, const Event&) = default;

    private:
        explicit Event(Kind kind)
            : kind_(kind) {}

        Kind kind_;
        RunPhase phase_{};
        std::int64_t cells_ = 0;
        std::filesystem::path directory_{};
    };

    /// Runs on the GUI thread; the runner waits for it to return.
    using EventSink = std::function<void(const Event&)>;

    /// Where the runner finds SU2_CFD and its resources (an installation root: libexec/brisvane,
    /// share/brisvane) and where it makes run folders (the user's private folder).
    struct Places {
        std::filesystem::path installRoot;
        std::filesystem::path runsFolder;
    };

    SolverRunner(Places places, std::stop_token stop);

    /// Clears the history store on the GUI thread, then performs the body run (with `stl`) or
    /// the demo run (without). Throws `Cancelled` or a `RunStageError`, nothing else.
    SimulationResult run(const SimulationInputs& inputs, LogStore& log, HistoryStore* history,
                         const std::optional<STLContext>& stl, const EventSink& events);

    /// Reads what "history.csv" gained since `follower`'s last read into the store (on the GUI
    /// thread), unless `stop` has been requested by then. A file that is missing, not a regular
    /// file or not UTF-8 changes nothing. The final read, once the solver has ended, also takes
    /// an unterminated last line and publishes the whole history, so an earlier read dropped by
    /// a stop leaves no gap.
    static void flushHistory(HistoryFollower& follower, HistoryStore& store, std::stop_token stop,
                             bool finalRead);

    /// Whether the mesh's cells at the wall are prism layers or the volume's own.
    enum class NearWallLayers { grown, absent };

    /// Logs the y⁺ statistics of the surface result and the verdict for the turbulence model;
    /// silent when the file has no readable "Y_Plus". Without near-wall layers a too-coarse
    /// verdict says so instead of asking for a finer surface, which would not help.
    static void reportYPlus(const std::filesystem::path& url, TurbulenceModel turbModel,
                            NearWallLayers layers, LogStore& log, std::stop_token stop = {});

    /// The C printf conversions the log lines use, in the C locale.
    static QString formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    /// Times or exercises one step of a run on its own (benchmarks).
    friend struct SolverRunnerSteps;

    SimulationResult runSTL(const STLContext& stl, const SimulationInputs& inputs, LogStore& log,
                            HistoryStore* history, const EventSink& events);
    SimulationResult runDemo(const SimulationInputs& inputs, LogStore& log, HistoryStore* history,
                             const EventSink& events);
    std::filesystem::path makeRunDirectory();
    SolveOutcome launchSU2(const std::filesystem::path& binary, const std::filesystem::path& runDir,
                           int dimensions, LogStore& log, HistoryStore* history);
    SimulationResult harvestResult(const std::filesystem::path& runDir, const SolveOutcome& solve,
                                   std::optional<std::int64_t> meshCells, int dimensions,
                                   NearWallLayers layers, const SimulationInputs& inputs,
                                   LogStore& log);

    void append(LogStore& log, const QString& text, LogStore::Level level = LogStore::Level::info);
    void send(const EventSink& events, const Event& event);
    void throwIfCancelled() const;

    Places places_;
    std::stop_token stop_;
    /// Held while the run goes on, and then by its result for as long as that is kept.
    std::shared_ptr<const RunFolderLock> folderLock_;
};

} // namespace brisvane
