#pragma once

#include "core/models/LogStore.h"
#include "pipeline/HistoryStore.h"
#include "pipeline/SolverRunner.h"
#include "support/TestPaths.h"

#include <QStringList>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace brisvane::test {

/// An installation root for runner tests: SU2_CFD is whatever script a test writes; gmsh and
/// the resources are the build's own.
class FakeInstall {
public:
    FakeInstall();

    const std::filesystem::path& root() const { return dir_.path(); }
    /// The private folder the runner makes its run folders in.
    const std::filesystem::path& runs() const { return runs_; }

    /// Installs a shell script as SU2_CFD (it runs in the run folder).
    void solverScript(const std::string& body) const;
    void removeSolver() const;
    void removeResource(const std::string& relative) const;
    /// The run folders made so far.
    std::vector<std::filesystem::path> runFolders() const;

private:
    ScratchDir dir_{"brisvane-fake-install"};
    std::filesystem::path runs_;
};

/// Runs one `SolverRunner::run` on a worker thread while this (GUI) thread serves the log,
/// the history store and the events, as the application's event loop would.
struct RunRecord {
    std::optional<SimulationResult> result;
    std::exception_ptr error;
    std::vector<SolverRunner::Event> events;
    QStringList lines;
    std::vector<LogStore::Level> levels;
    /// When each line arrived, seconds from the start of the run.
    std::vector<double> lineTimes;
    /// Each time the store changed: its residual count.
    std::vector<std::size_t> historySizes;
    /// What the store holds at the end: every coefficient point, each coefficient's last value
    /// as the summary shows it, and the last iteration (−1 without history).
    std::vector<HistoryPoint> coefficientPoints;
    std::vector<std::pair<std::string, double>> coefficients;
    std::int64_t iterations = -1;
    double seconds = 0;

    bool has(const QString& line) const { return lines.contains(line); }
    /// Index of the first line that starts with `prefix`, or −1.
    qsizetype indexOf(const QString& prefix) const;
    /// Seconds spent before the solver (meshing, preparation), in the solver, and harvesting.
    std::string stageTimes() const;
};

struct RunOptions {
    std::optional<SolverRunner::STLContext> stl;
    bool withHistory = true;
    bool withEvents = true;
    /// Called on the GUI thread while the run goes on; returning true cancels the run.
    std::function<bool(const RunRecord&)> cancelWhen;
};

RunRecord runToEnd(const SolverRunner::Places& places, const SimulationInputs& inputs,
                   RunOptions options = {});

/// The inputs of a small run: incompressible SA, 10 m/s, a few iterations.
SimulationInputs smallRunInputs(std::int64_t iterations = 5);

} // namespace brisvane::test
