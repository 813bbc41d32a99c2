// The built-in two-dimensional NACA 0012 case: no mesher, the shipped mesh and 2-D template.
#include "core/fields/Cancelled.h"
#include "pipeline/BundledTool.h"
#include "pipeline/RunFiles.h"
#include "pipeline/RunStageError.h"
#include "pipeline/SU2ConfigTemplate.h"
#include "pipeline/SU2Output.h"
#include "pipeline/SolverError.h"
#include "pipeline/SolverRunner.h"

#include <QString>

#include <system_error>

namespace brisvane {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> resource(const fs::path& installRoot, const char* subfolder,
                                 const char* fileName) {
    const fs::path path = installRoot / "share/brisvane" / subfolder / fileName;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

} // namespace

SimulationResult SolverRunner::runDemo(const SimulationInputs& inputs, LogStore& log,
                                       HistoryStore* history, const EventSink& events) {
    send(events, Event::phase(RunPhase::solving()));

    struct Prepared {
        fs::path runDir;
        fs::path binary;
        std::optional<std::int64_t> cells;
    };
    const Prepared prepared = inStage(RunStage::solver, [&] {
        Prepared p;
        const auto binary = locate(BundledTool::su2, places_.installRoot);
        if (!binary) {
            throw SolverError::binaryNotFound();
        }
        p.binary = *binary;
        append(log, QStringLiteral("Using solver: ") + QString::fromStdString(binary->string()));
        const auto mesh = resource(places_.installRoot, "su2/fixtures", "n0012_897-257.su2");
        if (!mesh) {
            throw SolverError::meshNotFound();
        }
        const auto templateFile =
            resource(places_.installRoot, "su2/templates", "incompressible_rans_sa_2d.cfg");
        if (!templateFile) {
            throw SolverError::templateNotFound();
        }
        const std::string templateText = RunFiles::readText(*templateFile);
        p.runDir = makeRunDirectory();
        send(events, Event::runDirectory(p.runDir));
        fs::copy_file(*mesh, p.runDir / "mesh.su2");
        if (const auto header = SU2Output::readMeshHeader(p.runDir / "mesh.su2")) {
            p.cells = header->elements;
            send(events, Event::meshCells(header->elements));
        }
        SimulationInputs incompressible = inputs;
        incompressible.regime = FlowRegime::incompressible;
        std::string config = SU2ConfigTemplate::render(templateText, incompressible, "mesh.su2", 2);
        SU2ConfigTemplate::fillReferenceArea(config, 1.0);
        RunFiles::writeTextAtomically(p.runDir / "run.cfg", config);
        append(log, QStringLiteral("Working dir: ") + QString::fromStdString(p.runDir.string()));
        append(log, formatLine("V=%.2f m/s, α=%.2f°, ρ=%.3f kg/m³, ITER=%lld", inputs.velocity,
                               inputs.alpha, inputs.density,
                               static_cast<long long>(inputs.maxIterations)));
        return p;
    });

    const SolveOutcome solve = inStage(RunStage::solver, [&] {
        return launchSU2(prepared.binary, prepared.runDir, 2, log, history);
    });
    throwIfCancelled();
    send(events, Event::phase(RunPhase::postProcessing()));
    return inStage(RunStage::results, [&] {
        return harvestResult(prepared.runDir, solve, prepared.cells, 2, NearWallLayers::grown,
                             inputs, log);
    });
}

} // namespace brisvane
