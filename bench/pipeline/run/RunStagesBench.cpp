// Whole runs of the demo and the sample bodies with the real gmsh and solver, timed per stage,
// then the result harvest of the demo and of the sphere timed on its own.
//
//   run_stages_bench [iterations]      (default 2; run it under `taskset -c 0` for one core)
#include "core/geometry/SampleBodies.h"
#include "core/geometry/TriangleMesh.h"
#include "core/models/LogStore.h"
#include "pipeline/HistoryStore.h"
#include "pipeline/SolverRunner.h"
#include "tools/demo_mesh/CGrid.h"
#include "tools/demo_mesh/SU2CGridWriter.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace brisvane {

struct SolverRunnerSteps {
    static SimulationResult harvest(SolverRunner& runner, const std::filesystem::path& runDir,
                                    int dimensions, const SimulationInputs& inputs, LogStore& log) {
        return runner.harvestResult(runDir, {}, std::nullopt, dimensions,
                                    SolverRunner::NearWallLayers::grown, inputs, log);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Runs `work` on a worker thread while this thread serves the log and the events.
void onWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        work();
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Timed {
    std::filesystem::path runDir;
    double preparation = 0;
    double solver = 0;
    double harvest = 0;
    long long cells = 0;
};

Timed timedRun(const SolverRunner::Places& places, const SimulationInputs& inputs,
               const std::optional<SolverRunner::STLContext>& stl) {
    LogStore log({});
    HistoryStore history;
    Timed timed;
    const auto start = Clock::now();
    std::optional<double> launched;
    std::optional<double> finished;
    QObject::connect(&log, &LogStore::linesChanged, [&] {
        const QString& line = log.lines().back().text;
        if (line.startsWith(QStringLiteral("Launching SU2_CFD"))) {
            launched = seconds(start);
        } else if (line.startsWith(QStringLiteral("SU2_CFD finished in"))) {
            finished = seconds(start);
        }
    });
    onWorker([&] {
        try {
            SolverRunner runner(places, {});
            const SimulationResult result = runner.run(inputs, log, &history, stl, {});
            timed.runDir = result.runDirectory;
            timed.cells = result.meshCells.value_or(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "run failed: %s\n", error.what());
        }
    });
    const double total = seconds(start);
    timed.preparation = launched.value_or(0);
    timed.solver = finished.value_or(0) - launched.value_or(0);
    timed.harvest = total - finished.value_or(total);
    return timed;
}

double medianHarvest(const SolverRunner::Places& places, const std::filesystem::path& runDir,
                     int dimensions, const SimulationInputs& inputs) {
    std::vector<double> times;
    for (int k = 0; k < 3; ++k) {
        LogStore log({});
        onWorker([&] {
            SolverRunner runner(places, {});
            const auto start = Clock::now();
            SolverRunnerSteps::harvest(runner, runDir, dimensions, inputs, log);
            times.push_back(seconds(start));
        });
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

} // namespace
} // namespace brisvane

int main(int argc, char** argv) {
    using namespace brisvane;
    QCoreApplication app(argc, argv);
    const long long iterations = argc > 1 ? std::atoll(argv[1]) : 2;
    const std::filesystem::path root = BRISVANE_ROOT;
    const std::filesystem::path runs =
        std::filesystem::temp_directory_path() / "brisvane-bench-runs";
    std::filesystem::create_directories(runs);
    const SolverRunner::Places places{root, runs};

    {
        std::vector<double> times;
        for (int k = 0; k < 5; ++k) {
            const auto start = Clock::now();
            const std::string text = demo_mesh::toSU2(demo_mesh::generateCGrid());
            times.push_back(seconds(start));
        }
        std::sort(times.begin(), times.end());
        std::printf("demo mesh generation (grid and text): %.3f s\n", times[2]);
    }

    SimulationInputs inputs;
    inputs.velocity = 1.0;
    inputs.density = 1.225;
    inputs.maxIterations = iterations;
    inputs.turbulenceModel = TurbulenceModel::laminar;

    const Timed demo = timedRun(places, inputs, std::nullopt);
    std::printf("demo (%lld cells, ITER=%lld): preparation %.2f s, solver %.2f s, harvest %.2f s\n",
                demo.cells, iterations, demo.preparation, demo.solver, demo.harvest);
    if (!demo.runDir.empty()) {
        std::printf("demo harvest alone: %.3f s (median of 3)\n",
                    medianHarvest(places, demo.runDir, 2, inputs));
    }

    struct Sample {
        const char* name;
        TriangleMesh (*make)();
    };
    for (const Sample sample :
         {Sample{"sphere", &SampleBodies::sphere}, Sample{"rounded_box", &SampleBodies::roundedBox},
          Sample{"simple_wing", &SampleBodies::simpleWing}}) {
        const SolverRunner::STLContext stl{root / "share/brisvane/samples" /
                                               (std::string(sample.name) + ".stl"),
                                           std::make_shared<const TriangleMesh>(sample.make())};
        const Timed run = timedRun(places, inputs, stl);
        std::printf("%s (%lld cells, ITER=%lld): meshing and preparation %.2f s, solver %.2f s, "
                    "harvest %.2f s\n",
                    sample.name, run.cells, iterations, run.preparation, run.solver, run.harvest);
        if (std::string(sample.name) == "sphere" && !run.runDir.empty()) {
            std::printf("sphere harvest alone (with its vortex surface): %.3f s (median of 3)\n",
                        medianHarvest(places, run.runDir, 3, inputs));
        }
    }
    std::filesystem::remove_all(runs);
    return 0;
}
