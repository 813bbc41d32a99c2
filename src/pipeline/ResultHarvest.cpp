// Turning the solver's result files into a SimulationResult, with the y⁺ check.
#include "core/fields/Cancelled.h"
#include "core/fields/IsoSurface.h"
#include "core/fields/StreamlineGenerator.h"
#include "core/fields/Streamlines.h"
#include "core/fields/SurfaceField.h"
#include "core/fields/VTKLegacyParser.h"
#include "core/fields/VolumeField.h"
#include "core/fields/VortexExtractor.h"
#include "pipeline/MainThread.h"
#include "pipeline/SolverError.h"
#include "pipeline/SolverFrame.h"
#include "pipeline/SolverRunner.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace brisvane {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t streamlineSteps = 400;
constexpr std::int64_t vortexResolution = 64;
constexpr float vortexPercentile = 99.5f;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

bool fileExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::optional<StreamlineGenerator::Focus> focusFor(const SurfaceField* surface,
                                                   const SimulationInputs& inputs) {
    if (surface == nullptr) {
        return std::nullopt;
    }
    StreamlineGenerator::Focus focus;
    focus.center = (surface->boundingMin + surface->boundingMax) * 0.5f;
    focus.size = surface->boundingMax - surface->boundingMin;
    const float largest = std::max(std::max(focus.size.x, focus.size.y), focus.size.z);
    focus.isThreeDimensional = 0.1f * largest < focus.size.z;
    focus.upstreamFactor = inputs.streamlineUpstreamFactor;
    focus.downstreamFactor = inputs.streamlineDownstreamFactor;
    return focus;
}

struct Verdict {
    const char* label;
    float tooCoarseAbove;
    float marginalAbove;
};

std::optional<Verdict> verdictFor(TurbulenceModel model) {
    switch (model) {
    case TurbulenceModel::spalartAllmaras:
        return Verdict{"y⁺ ≲ 5 (SA, low-Re)", 30.0f, 5.0f};
    case TurbulenceModel::sst:
        return Verdict{"y⁺ ≲ 1 (k-ω SST)", 10.0f, 1.0f};
    case TurbulenceModel::laminar:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void SolverRunner::reportYPlus(const fs::path& url, TurbulenceModel turbModel,
                               NearWallLayers layers, LogStore& log, std::stop_token stop) {
    ScalarFieldStats stats;
    try {
        stats = VTKLegacyParser::extractScalarStats(url, "Y_Plus");
    } catch (const std::exception&) {
        return;
    }
    QStringList lines;
    QList<LogStore::Level> levels;
    lines << formatLine("y⁺ on body: min %.2f · mean %.2f · p95 %.2f · max %.2f",
                        static_cast<double>(stats.min), static_cast<double>(stats.mean),
                        static_cast<double>(stats.p95), static_cast<double>(stats.max));
    levels << LogStore::Level::info;
    if (const auto verdict = verdictFor(turbModel)) {
        const QString label = QString::fromUtf8(verdict->label);
        if (stats.p95 > verdict->tooCoarseAbove) {
            lines << QStringLiteral("Wall mesh too coarse for ") + label +
                         formatLine(" · p95 y⁺ = %.0f", static_cast<double>(stats.p95)) +
                         QStringLiteral(". The boundary layer is unresolved, so drag and Cf are "
                                        "not trustworthy. ") +
                         (layers == NearWallLayers::grown
                              ? QStringLiteral("Refine the body surface mesh.")
                              // The surface is remeshed at the mesher's own sizes, and without
                              // layers the first cell off the wall is as tall as it is wide.
                              : QStringLiteral("The mesh has no near-wall layers (the meshing "
                                               "lines say why): a finer body surface would not "
                                               "resolve the wall."));
            levels << LogStore::Level::warn;
        } else if (stats.p95 > verdict->marginalAbove) {
            lines << QStringLiteral("Wall mesh marginal for ") + label +
                         formatLine(" · p95 y⁺ = %.1f", static_cast<double>(stats.p95)) +
                         QStringLiteral(". Results are indicative; the boundary layer is in the "
                                        "transition band.");
            levels << LogStore::Level::warn;
        }
    }
    QPointer<LogStore> target(&log);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        MainThread::runBlocking(
            &log,
            [target, text = lines[i], level = levels[i]] {
                if (!target.isNull()) {
                    target->append(text, level);
                }
            },
            stop);
    }
}

SimulationResult SolverRunner::harvestResult(const fs::path& runDir, const SolveOutcome& solve,
                                             std::optional<std::int64_t> meshCells, int dimensions,
                                             NearWallLayers layers, const SimulationInputs& inputs,
                                             LogStore& log) {
    const fs::path flowPath = runDir / "flow.vtk";
    const fs::path surfacePath = runDir / "surface_flow.vtk";
    const fs::path historyPath = runDir / "history.csv";
    const CancellationProbe isCancelled = [this] {
        return stop_.stop_requested();
    };

    // Surface, then the y⁺ report on the same file.
    std::shared_ptr<const SurfaceField> surface;
    if (fileExists(surfacePath)) {
        try {
            SurfaceField field = VTKLegacyParser::parseSurface(surfacePath, "Pressure_Coefficient");
            if (dimensions == 3) {
                field = SolverFrame::toApp(field);
            }
            const std::size_t perPrimitive =
                field.primitive == SurfaceField::Primitive::triangle ? 3 : 2;
            append(log,
                   formatLine("Surface: %lld points, %lld primitives, Cp ∈ [%.3f, %.3f]",
                              static_cast<long long>(field.positions.size()),
                              static_cast<long long>(field.indices.size() / perPrimitive),
                              static_cast<double>(field.scalarMin),
                              static_cast<double>(field.scalarMax)),
                   LogStore::Level::ok);
            surface = std::make_shared<const SurfaceField>(std::move(field));
        } catch (const std::exception& error) {
            append(log, QStringLiteral("Surface parse warning: ") + describe(error),
                   LogStore::Level::warn);
        }
        reportYPlus(surfacePath, inputs.turbulenceModel, layers, log, stop_);
    }
    throwIfCancelled();

    // Volume and streamlines: one unit; a failure other than a cancel only costs what it
    // would have given.
    std::shared_ptr<const VolumeField> volume;
    std::shared_ptr<const Streamlines> streamlines;
    const std::optional<StreamlineGenerator::Focus> focus = focusFor(surface.get(), inputs);
    if (fileExists(flowPath)) {
        try {
            const auto t0 = std::chrono::steady_clock::now();
            VolumeField field = VTKLegacyParser::parseVolume(flowPath, "Velocity");
            if (dimensions == 3) {
                field = SolverFrame::toApp(field);
            }
            volume = std::make_shared<const VolumeField>(std::move(field));
            append(log, formatLine("Volume: %lld points parsed in %.1f s",
                                   static_cast<long long>(volume->positions().size()),
                                   secondsSince(t0)));
            append(log, QStringLiteral("Generating streamlines…"));
            const auto t1 = std::chrono::steady_clock::now();
            Streamlines lines = StreamlineGenerator::generate(
                *volume, static_cast<float>(inputs.velocity), focus, inputs.streamlineSeedCount,
                streamlineSteps, isCancelled);
            append(log,
                   formatLine("Streamlines: %lld seeds → %lld segments in %.2f s, |V| ∈ [%.2f, "
                              "%.2f] m/s",
                              static_cast<long long>(lines.seedCount),
                              static_cast<long long>(lines.indexCount / 2), secondsSince(t1),
                              static_cast<double>(lines.magnitudeMin),
                              static_cast<double>(lines.magnitudeMax)),
                   LogStore::Level::ok);
            streamlines = std::make_shared<const Streamlines>(std::move(lines));
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            append(log, QStringLiteral("Volume parse warning: ") + describe(error),
                   LogStore::Level::warn);
        }
    }
    throwIfCancelled();

    // The vortex surface, for a body with depth only. Its failure ends the harvest.
    std::shared_ptr<const IsoSurface> vortex;
    if (surface && volume && focus && focus->isThreeDimensional) {
        append(log, QStringLiteral("Extracting vortex iso-surface (Q-criterion)…"));
        const auto t2 = std::chrono::steady_clock::now();
        std::optional<IsoSurface> extracted = VortexExtractor::extract(
            *volume, *focus, vortexResolution, vortexPercentile, isCancelled);
        if (extracted) {
            append(log,
                   formatLine("Vortex: %lld triangles in %.2f s, iso Q = %.3g",
                              static_cast<long long>(extracted->indices.size() / 3),
                              secondsSince(t2), static_cast<double>(extracted->isoValue)),
                   LogStore::Level::ok);
            vortex = std::make_shared<const IsoSurface>(std::move(*extracted));
        } else {
            append(log, QStringLiteral("Vortex: no Q > 0 region in the wake."),
                   LogStore::Level::warn);
        }
    }

    if (!surface && !volume) {
        throw SolverError::noReadableOutput();
    }
    throwIfCancelled();

    SimulationResult result;
    result.runDirectory = runDir;
    result.folderInUse = folderLock_;
    result.flowVTK = flowPath;
    result.surfaceVTK = surfacePath;
    if (fileExists(historyPath)) {
        result.historyCSV = historyPath;
    }
    result.elapsedSeconds = solve.elapsedSeconds;
    result.surfaceField = std::move(surface);
    result.volumeField = std::move(volume);
    result.streamlines = std::move(streamlines);
    result.vortex = std::move(vortex);
    if (fileExists(runDir / "run.cfg")) {
        result.configFile = runDir / "run.cfg";
    }
    result.stopReason = solve.stopReason;
    result.meshCells = meshCells;
    return result;
}

} // namespace brisvane
