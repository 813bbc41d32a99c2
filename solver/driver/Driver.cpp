#include "solver/driver/Driver.h"

#include "solver/driver/CflRamp.h"
#include "solver/driver/CoefficientSwing.h"
#include "solver/driver/CompressibleRun.h"
#include "solver/driver/ConfigFile.h"
#include "solver/driver/ConvergenceMonitor.h"
#include "solver/driver/FiniteCoefficients.h"
#include "solver/driver/Overspeed.h"
#include "solver/driver/PatchSelection.h"
#include "solver/driver/PhaseTimes.h"
#include "solver/driver/RunSettings.h"
#include "solver/driver/SolverError.h"
#include "solver/driver/SurfaceScalars.h"
#include "solver/driver/TimeStepScale.h"
#include "solver/mesh/DualGrid.h"
#include "solver/mesh/PointOrdering.h"
#include "solver/mesh/SU2MeshReader.h"
#include "solver/mesh/ThreadPartition.h"
#include "solver/models/IncompressibleFlow.h"
#include "solver/models/SurfaceForces.h"
#include "solver/models/TurbulenceSetup.h"
#include "solver/output/HistoryFile.h"
#include "solver/output/NumberText.h"
#include "solver/output/VtkWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <malloc.h>
#include <memory>
#include <new>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace brisvane::solver {

namespace {

constexpr const char* solverName = "Brisvane flow solver 0.1";

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double log10Rms(double rms) {
    return std::log10(std::max(rms, 1e-300));
}

std::vector<BoundaryKind> patchKinds(const DualGrid& grid, const RunSettings& s) {
    std::vector<BoundaryKind> kinds;
    for (const auto& patch : grid.patches) {
        const auto it = s.markers.find(patch.name);
        if (it == s.markers.end())
            throw SolverError("Mesh marker " + patch.name +
                              " has no boundary condition in the configuration.");
        kinds.push_back(it->second);
    }
    for (const auto& [name, kind] : s.markers) {
        bool found = false;
        for (const auto& patch : grid.patches)
            found = found || patch.name == name;
        if (!found)
            throw SolverError("The configuration names marker " + name +
                              ", which the mesh does not have.");
    }
    return kinds;
}

int solve(const std::string& configPath) {
    RunSettings settings = readRunSettings(ConfigFile::read(configPath));

    Mesh mesh = readSU2Mesh(settings.meshFile);
    const bool compressible = settings.equations == FlowEquations::NavierStokes ||
                              settings.equations == FlowEquations::Rans;
    if (!compressible && mesh.dimensions == 2 && settings.velocity.z != 0.0) {
        // A plane flow has no third velocity component; SU2 ignores it too.
        settings.warnings.push_back("Warning: the z component of INC_VELOCITY_INIT is ignored in "
                                    "a 2-D run.");
        settings.velocity.z = 0.0;
        if (!(length(settings.velocity) > 0.0))
            throw SolverError("The free-stream speed in the plane of a 2-D run must be positive.");
    }
    const std::size_t dropped = reorderPoints(mesh);
    int threads = 1;
#ifdef _OPENMP
    // Small meshes gain nothing from threads and lose much to their barriers on a busy machine.
    threads = static_cast<int>(std::clamp<std::size_t>(
        mesh.points.size() / 2000, 1,
        std::min<std::size_t>(static_cast<std::size_t>(omp_get_max_threads()),
                              (std::size_t{1} << 16) / sweepDepths)));
    omp_set_num_threads(threads);
#endif
    // With threads, each thread's part of the mesh (chosen on a first dual grid, by its
    // couplings) becomes one run of point numbers, in the order its sweeps take them, and the
    // grid is built again in that numbering: every loop's static share is then that part's
    // stretch of each array. The output files get the numbering of one thread back.
    std::vector<std::uint16_t> parts;
    std::vector<std::uint32_t> previousNumber; // empty: not renumbered
    if (threads > 1) {
        parts = [&] {
            const DualGrid first = buildDualGrid(mesh);
            return sweepOrderKeys(first, partitionPoints(first, threads));
        }();
        previousNumber = groupPointsByPart(mesh, parts);
        for (auto& p : parts)
            p = static_cast<std::uint16_t>(p / sweepDepths);
    }
    const DualGrid grid = [&] {
        DualGrid g = buildDualGrid(mesh);
        g.threadParts = std::move(parts);
        return g;
    }();
    // The grid holds the coordinates now; the volume file gets them back at the end.
    mesh.points = std::vector<Vec3d>();
    const auto kinds = patchKinds(grid, settings);

    say(std::string(solverName) + " · " + describeEquations(settings) + " · " +
        std::to_string(mesh.dimensions) + "-D · " + groupedCount(grid.pointCount()) + " points");
    for (const auto& w : settings.warnings)
        say(w);
    if (dropped > 0)
        say("Warning: " + std::to_string(dropped) +
            " mesh points belong to no element and are left out.");

    if (compressible) {
        mesh.points = grid.coordinates;
        runCompressible(settings, mesh, grid, kinds, threads, previousNumber, say);
        return 0;
    }

    const bool threeD = mesh.dimensions == 3;
    std::vector<std::string> columns{"Inner_Iter", "rms[P]", "rms[U]", "rms[V]"};
    if (threeD)
        columns.push_back("rms[W]");
    const std::unique_ptr<TurbulenceSolver> turbulence =
        makeTurbulenceSolver(settings, grid, kinds);
    if (turbulence)
        for (const auto& name : turbulence->residualNames())
            columns.push_back("rms[" + name + "]");
    for (const char* c : {"CD", "CL", "CSF", "CMx", "CMy", "CMz", "CFx", "CFy", "CFz"})
        columns.emplace_back(c);
    HistoryFile history(settings.historyFile, columns);

    IncompressibleFlow flow(grid, kinds, incompressibleOptions(settings));
    std::vector<float> stepScale;
    if (turbulence) {
        flow.setEddyViscosity(&turbulence->eddyViscosity());
        flow.setWallLayer(&turbulence->wallDistances());
        turbulence->shareGradientOperator(flow.gradientOperator());
        // The wall distance tells the wake's stretched cells from the boundary layer's.
        stepScale = timeStepScale(grid, turbulence->wallDistances());
    }
    // How far those steps may be lengthened: only as far as the mean flow's linear solves still
    // make headway. With several threads the preconditioner is factorised in parts (block
    // Jacobi between them); where a part's edge cuts the stretched cells, the longer steps can
    // leave GMRES unable to reduce the residual at all, and every step would then be lost.
    // A stalled solve (residual cut by less than a tenth) cuts the limit tenfold and each good
    // one doubles it, so it stays mostly below the level where the solves stall.
    double stepScaleLimit = 1.0;
    ForceReference reference;
    reference.dimensions = mesh.dimensions;
    reference.density = settings.density;
    reference.viscosity = settings.viscosity;
    reference.freeStreamVelocity = toEigen(settings.velocity);
    reference.area = settings.refArea;
    reference.length = settings.refLength;
    reference.momentOrigin = toEigen(settings.momentOrigin);
    const auto monitored = patchesNamed(grid, settings.monitoring, kinds);
    auto plotted = patchesNamed(grid, settings.plotting, kinds);

    say("Solving with " + std::string(settings.numerics.muscl ? "second" : "first") +
        "-order FDS upwinding, implicit local time steps, CFL " +
        fixedText(settings.numerics.cflInitial, 1) + " to " +
        fixedText(settings.numerics.cflMax, 1) + ", " + std::to_string(threads) +
        (threads == 1 ? " thread." : " threads."));

    ConvergenceMonitor monitor(settings.convergence);
    const NumericsSettings& num = settings.numerics;
    CflRamp cfl(num);
    // Two cycles of the swing a sample sphere's leaning wake settled into.
    CoefficientSwing swing(24, settings.convergence.cauchyEpsilon);
    bool converged = false;
    for (int iteration = 0; iteration < settings.iterations; ++iteration) {
        const State rms = flow.assemble();
        std::vector<double> turbulenceRms;
        if (turbulence)
            turbulenceRms = turbulence->assemble(flow.state(), flow.gradients());
        bool finite = rms.allFinite();
        for (double r : turbulenceRms)
            finite = finite && std::isfinite(r);
        if (!finite)
            throw SolverError("The solution diverged at iteration " + std::to_string(iteration) +
                              ".");
        // Left to run on, such a solution reaches the cap with nonsense for coefficients (a
        // plate's drag went negative) and is reported as if it were an answer.
        if (const auto fast = fastestBeyond(flow.state(), length(settings.velocity))) {
            const Vec3d& at = grid.coordinates[fast->point];
            throw SolverError("The solution diverged at iteration " + std::to_string(iteration) +
                              ": the flow near (" + numberText(at.x, 4) + ", " +
                              numberText(at.y, 4) + ", " + numberText(at.z, 4) + ") m moves at " +
                              fixedText(fast->ratio, 0) + " times the free stream's speed.");
        }
        PhaseTimer timer("driver.forces");
        const ForceCoefficients c = integrateForces(grid, monitored, flow.wallForces(), reference);
        requireFiniteCoefficients(c, iteration);
        timer.next("driver.history");

        State logRms;
        for (int k = 0; k < 4; ++k)
            logRms(k) = log10Rms(rms(k));
        std::vector<double> row{logRms(0), logRms(1), logRms(2)};
        if (threeD)
            row.push_back(logRms(3));
        for (double r : turbulenceRms)
            row.push_back(log10Rms(r));
        for (double v : {c.cd, c.cl, c.csf, c.cmx, c.cmy, c.cmz, c.cfx, c.cfy, c.cfz})
            row.push_back(v);
        history.append(iteration, row);

        std::string line = "Iter " + std::to_string(iteration) + "  rms[P] " +
                           fixedText(logRms(0), 4) + "  rms[U] " + fixedText(logRms(1), 4) +
                           "  rms[V] " + fixedText(logRms(2), 4);
        if (threeD)
            line += "  rms[W] " + fixedText(logRms(3), 4);
        for (std::size_t k = 0; k < turbulenceRms.size(); ++k)
            line += "  rms[" + turbulence->residualNames()[k] + "] " +
                    fixedText(log10Rms(turbulenceRms[k]), 4);
        line += "  CD " + fixedText(c.cd, 6) + "  CL " + fixedText(c.cl, 6) + "  CFL " +
                fixedText(cfl.value(), 1);
        say(line);

        const auto residualLevel = [&logRms](const std::string& field) -> std::optional<double> {
            if (field == "RMS_PRESSURE")
                return logRms(0);
            if (field == "RMS_VELOCITY-X")
                return logRms(1);
            if (field == "RMS_VELOCITY-Y")
                return logRms(2);
            if (field == "RMS_VELOCITY-Z")
                return logRms(3);
            return std::nullopt;
        };
        if (monitor.converged(iteration, residualLevel, c)) {
            converged = true;
            break;
        }
        if (iteration + 1 == settings.iterations)
            break; // the state written is the one whose residual the last row holds
        timer.stop();
        // At a high CFL number the first-order Jacobian's steps can keep a slow mode of the
        // second-order residual swinging: the sample sphere's leaning wake formed at 1000 and
        // then swung with a period of 12 steps, its drag by a percent and more, and never
        // settled. The cycle kept its period at 500 and 250 and died out at 10, so each swing
        // takes the ceiling down tenfold.
        if (cfl.reachedCeiling() && swing.add(Eigen::Vector3d(c.cd, c.cl, c.csf)))
            cfl.lowerCeiling();

        if (!stepScale.empty()) {
            flow.setTimeStepScale(&stepScale, stepScaleLimit);
            turbulence->setTimeStepScale(&stepScale, stepScaleLimit);
        }
        StepReport report = flow.advance(cfl.value());
        if (!stepScale.empty()) {
            const bool solved = report.linear.finalResidual <= 0.9 * report.linear.initialResidual;
            stepScaleLimit = solved ? std::min(2.0 * stepScaleLimit, maxTimeStepScale)
                                    : std::max(1.0, 0.1 * stepScaleLimit);
        }
        if (report.accepted && turbulence)
            report.accepted = turbulence->advance(cfl.value());
        if (report.accepted)
            cfl.accepted(iteration, logRms.sum());
        else
            cfl.rejected(iteration); // the step is thrown away
    }

    if (PhaseTimes::enabled())
        std::fputs(PhaseTimes::report().c_str(), stderr);

    // Outputs of the final state.
    flow.computeResidual(false);
    const auto wallAreas = wallAreaVectors(grid, wallPatches(kinds));
    // The volume file's fields in the numbering of one thread.
    std::vector<Eigen::Vector3d> velocity(grid.pointCount());
    std::vector<double> pressure(grid.pointCount()), cp(grid.pointCount());
    const double q = 0.5 * settings.density * lengthSquared(settings.velocity);
    for (std::size_t i = 0; i < grid.pointCount(); ++i) {
        const std::size_t to = previousNumber.empty() ? i : previousNumber[i];
        velocity[to] = flow.state()[i].tail<3>();
        pressure[to] = flow.state()[i](0);
        cp[to] = pressure[to] / q;
    }

    const auto surfaceScalars = brisvane::solver::surfaceScalars(grid, plotted, [&](std::size_t p) {
        return wallValues(grid, p, flow.state(), flow.wallShear(), wallAreas, flow.wallPoints(),
                          reference);
    });
    writeSurfaceVtk(settings.surfaceFile, grid, plotted, surfaceScalars);
    std::vector<PointScalar> volumeScalars{{"Pressure", pressure}, {"Pressure_Coefficient", cp}};
    if (turbulence)
        for (auto& [name, values] : turbulence->volumeFields())
            volumeScalars.push_back({name, inPreviousOrder(values, previousNumber)});
    restorePointNumbers(mesh, grid.coordinates, previousNumber);
    writeVolumeVtk(settings.volumeFile, mesh, velocity, volumeScalars);

    if (converged)
        say("All convergence criteria satisfied.");
    else
        say("Maximum number of iterations reached (ITER = " + std::to_string(settings.iterations) +
            ") before convergence.");
    return 0;
}

} // namespace

int runSolver(const std::string& configPath) {
    // The large work arrays (edge fluxes, gradients, Krylov vectors) come and go in every
    // iteration and take turns in the same memory. Served from the heap and never trimmed,
    // that memory stays mapped for the next; served by mmap, it would go back to the system
    // and be faulted in and zeroed again each time (a tenth of an iteration's time).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    try {
        return solve(configPath);
    } catch (const SolverError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error: %s\n", e.what());
        std::fflush(stderr);
        return 1;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fputs("Error: out of memory.\n", stderr);
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
}

} // namespace brisvane::solver
