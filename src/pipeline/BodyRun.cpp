// A run of the user's body: gmsh meshes a far-field box around it, then SU2_CFD solves.
#include "core/geometry/SilhouetteArea.h"
#include "core/geometry/TriangleMesh.h"
#include "pipeline/BodyCheck.h"
#include "pipeline/BundledTool.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/RunFiles.h"
#include "pipeline/RunStageError.h"
#include "pipeline/SU2ConfigTemplate.h"
#include "pipeline/SolverError.h"
#include "pipeline/SolverFrame.h"
#include "pipeline/SolverRunner.h"

#include <cmath>
#include <system_error>

namespace brisvane {

namespace {

namespace fs = std::filesystem;

const char* templateName(FlowRegime regime) {
    return regime == FlowRegime::compressible ? "compressible_rans_sa_3d.cfg"
                                              : "incompressible_rans_sa_3d.cfg";
}

} // namespace

SimulationResult SolverRunner::runSTL(const STLContext& stl, const SimulationInputs& inputs,
                                      LogStore& log, HistoryStore* history,
                                      const EventSink& events) {
    send(events, Event::phase(RunPhase::meshing()));

    struct Prepared {
        fs::path binary;
        std::string templateText;
        fs::path runDir;
    };
    const Prepared prepared = inStage(RunStage::solver, [&] {
        Prepared p;
        const auto binary = locate(BundledTool::su2, places_.installRoot);
        if (!binary) {
            throw SolverError::binaryNotFound();
        }
        p.binary = *binary;
        append(log, QStringLiteral("Using solver: ") + QString::fromStdString(binary->string()));
        const fs::path templateFile =
            places_.installRoot / "share/brisvane/su2/templates" / templateName(inputs.regime);
        std::error_code error;
        if (!fs::is_regular_file(templateFile, error)) {
            throw SolverError::templateNotFound();
        }
        p.templateText = RunFiles::readText(templateFile);
        p.runDir = makeRunDirectory();
        send(events, Event::runDirectory(p.runDir));
        append(log, QStringLiteral("Working dir: ") + QString::fromStdString(p.runDir.string()));
        append(log,
               QStringLiteral("Regime: ") + (inputs.regime == FlowRegime::compressible
                                                 ? QStringLiteral("Compressible (transonic+)")
                                                 : QStringLiteral("Incompressible (M < 0.3)")));
        return p;
    });

    const TriangleMesh solverMesh = SolverFrame::toSolver(*stl.mesh);
    append(log, QStringLiteral("Geometry turned into the solver frame (app Y up → SU2 Z up)"));

    const GMSHRunner::Output meshed = inStage(RunStage::mesh, [&] {
        // A body gmsh cannot mesh is refused here, in seconds, before gmsh runs for ever on it.
        const std::optional<TriangleMesh> turned = BodyCheck::prepare(solverMesh, log);
        const GMSHRunner::FreeStream freeStream{inputs.velocity, inputs.density};
        return GMSHRunner(places_.installRoot, std::nullopt, freeStream)
            .makeMesh(turned ? *turned : solverMesh, prepared.runDir, log, stop_);
    });
    std::optional<std::int64_t> cells;
    if (meshed.header) {
        cells = meshed.header->elements;
        send(events, Event::meshCells(meshed.header->elements));
    }
    throwIfCancelled();
    send(events, Event::phase(RunPhase::solving()));

    std::string config = SU2ConfigTemplate::render(prepared.templateText, inputs,
                                                   meshed.meshURL.filename().string(), 3);
    // The outline seen from above, measured once the body has meshed (a refusal stays quick): a
    // body whose surface passes over itself there (a bracket, a propeller) covers each place
    // once, not once per layer of its surface.
    const double area = silhouetteArea(solverMesh, Vec3f{0.0f, 0.0f, 1.0f});
    // A body seen edge-on from above (or a NaN area) must not give a zero reference area; a
    // small one is kept as it is, in full, or its coefficients would be off by any factor.
    const double referenceArea = area > 0.0 && std::isfinite(area) ? area : 1.0;
    SU2ConfigTemplate::fillReferenceArea(config, referenceArea);
    append(log, formatLine("Reference area (planform, top view): %.4f m²", referenceArea));
    inStage(RunStage::solver,
            [&] { RunFiles::writeTextAtomically(prepared.runDir / "run.cfg", config); });
    append(log, formatLine("V=%.2f m/s, α=%.2f°, β=%.2f°, ρ=%.3f kg/m³, ITER=%lld", inputs.velocity,
                           inputs.alpha, inputs.beta, inputs.density,
                           static_cast<long long>(inputs.maxIterations)));

    const SolveOutcome solve = inStage(RunStage::solver, [&] {
        return launchSU2(prepared.binary, prepared.runDir, 3, log, history);
    });
    throwIfCancelled();
    send(events, Event::phase(RunPhase::postProcessing()));
    // gmsh's layers are its only cells other than tetrahedra.
    const NearWallLayers layers =
        meshed.quality && meshed.quality->tetrahedra == meshed.quality->cells
            ? NearWallLayers::absent
            : NearWallLayers::grown;
    return inStage(RunStage::results, [&] {
        return harvestResult(prepared.runDir, solve, cells, 3, layers, inputs, log);
    });
}

} // namespace brisvane
