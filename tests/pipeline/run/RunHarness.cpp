#include "RunHarness.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <fstream>
#include <thread>

namespace brisvane::test {

namespace fs = std::filesystem;

FakeInstall::FakeInstall() {
    const fs::path real = installRoot() / "share/brisvane/su2";
    fs::create_directories(root() / "libexec/brisvane");
    fs::create_directories(root() / "share/brisvane/su2");
    fs::copy(real / "templates", root() / "share/brisvane/su2/templates",
             fs::copy_options::recursive);
    fs::create_directories(root() / "share/brisvane/su2/fixtures");
    fs::create_symlink(real / "fixtures/n0012_897-257.su2",
                       root() / "share/brisvane/su2/fixtures/n0012_897-257.su2");
    fs::create_symlink(fs::canonical(installRoot() / "libexec/brisvane/gmsh"),
                       root() / "libexec/brisvane/gmsh");
    runs_ = root() / "runs";
    fs::create_directories(runs_);
}

void FakeInstall::solverScript(const std::string& body) const {
    const fs::path path = root() / "libexec/brisvane/SU2_CFD";
    {
        std::ofstream out(path, std::ios::trunc);
        out << "#!/bin/sh\n" << body << '\n';
    }
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

void FakeInstall::removeSolver() const {
    fs::remove(root() / "libexec/brisvane/SU2_CFD");
}

void FakeInstall::removeResource(const std::string& relative) const {
    fs::remove(root() / "share/brisvane" / relative);
}

std::vector<fs::path> FakeInstall::runFolders() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(runs_)) {
        out.push_back(entry.path());
    }
    return out;
}

qsizetype RunRecord::indexOf(const QString& prefix) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix)) {
            return i;
        }
    }
    return -1;
}

RunRecord runToEnd(const SolverRunner::Places& places, const SimulationInputs& inputs,
                   RunOptions options) {
    RunRecord record;
    LogStore log({});
    HistoryStore history;
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(&log, &LogStore::linesChanged, [&] {
        record.lines << log.lines().back().text;
        record.levels.push_back(log.lines().back().level);
        record.lineTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
    QObject::connect(&history, &HistoryStore::hasDataChanged,
                     [&] { record.historySizes.push_back(history.residuals().size()); });

    std::stop_source stop;
    std::atomic<bool> done{false};
    SolverRunner::EventSink sink;
    if (options.withEvents) {
        sink = [&](const SolverRunner::Event& event) {
            record.events.push_back(event);
        };
    }
    std::jthread worker([&] {
        try {
            SolverRunner runner(places, stop.get_token());
            record.result = runner.run(inputs, log, options.withHistory ? &history : nullptr,
                                       options.stl, sink);
        } catch (...) {
            record.error = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (options.cancelWhen && !stop.stop_requested() && options.cancelWhen(record)) {
            stop.request_stop();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    QCoreApplication::processEvents();
    record.coefficientPoints = history.coefficients();
    record.coefficients = history.latestCoefficients();
    record.iterations = history.latestIteration().value_or(-1);
    record.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return record;
}

std::string RunRecord::stageTimes() const {
    const qsizetype launch = indexOf(QStringLiteral("Launching SU2_CFD"));
    const qsizetype finished = indexOf(QStringLiteral("SU2_CFD finished in"));
    if (launch < 0 || finished < 0) {
        return "incomplete run";
    }
    const double before = lineTimes[static_cast<std::size_t>(launch)];
    const double solving = lineTimes[static_cast<std::size_t>(finished)] - before;
    const double after = seconds - lineTimes[static_cast<std::size_t>(finished)];
    char text[160];
    std::snprintf(text, sizeof text,
                  "preparation and meshing %.2f s, solver %.2f s, harvest %.2f s", before, solving,
                  after);
    return text;
}

SimulationInputs smallRunInputs(std::int64_t iterations) {
    SimulationInputs inputs;
    inputs.velocity = 10.0;
    inputs.alpha = 0.0;
    inputs.density = 1.225;
    inputs.maxIterations = iterations;
    inputs.turbulenceModel = TurbulenceModel::spalartAllmaras;
    inputs.streamlineSeedCount = 20;
    return inputs;
}

} // namespace brisvane::test
