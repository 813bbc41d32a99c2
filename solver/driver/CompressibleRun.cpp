#include "solver/driver/CompressibleRun.h"

#include "solver/driver/CflRamp.h"
#include "solver/driver/ConvergenceMonitor.h"
#include "solver/driver/FiniteCoefficients.h"
#include "solver/driver/PatchSelection.h"
#include "solver/driver/SolverError.h"
#include "solver/driver/SurfaceScalars.h"
#include "solver/driver/TimeStepScale.h"
#include "solver/mesh/PointOrdering.h"
#include "solver/models/CompressibleFlow.h"
#include "solver/models/SurfaceForces.h"
#include "solver/models/TurbulenceSetup.h"
#include "solver/output/HistoryFile.h"
#include "solver/output/NumberText.h"
#include "solver/output/VtkWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brisvane::solver {

namespace {

double log10Rms(double rms) {
    return std::log10(std::max(rms, 1e-300));
}

// RMS of each conservative residual and of the pressure residual dp/dU R over the free
// stream's speed of sound squared: a mass flow, in the incompressible solver's rms[P] units.
std::array<double, 6> rmsResiduals(const CompressibleFlow& flow, const PerfectGas& gas) {
    const Primitives far = primitives(flow.freeStream(), gas);
    const double c2 = gas.gamma * far.pressure / far.density;
    std::array<double, 6> sum{};
    const auto& r = flow.residual();
    for (std::size_t i = 0; i < r.size(); ++i) {
        for (int k = 0; k < 5; ++k)
            sum[static_cast<std::size_t>(k)] += r[i](k) * r[i](k);
        const Primitives p = primitives(flow.state()[i], gas);
        const double rp = (gas.gamma - 1.0) * (0.5 * p.velocity.squaredNorm() * r[i](0) -
                                               p.velocity.dot(r[i].segment<3>(1)) + r[i](4));
        sum[5] += rp * rp / (c2 * c2);
    }
    for (auto& s : sum)
        s = std::sqrt(s / static_cast<double>(std::max<std::size_t>(1, r.size())));
    return sum;
}

} // namespace

void runCompressible(const RunSettings& given, const Mesh& mesh, const DualGrid& grid,
                     const std::vector<BoundaryKind>& kinds, int threads,
                     const std::vector<std::uint32_t>& previousNumber,
                     const std::function<void(const std::string&)>& say) {
    const bool threeD = mesh.dimensions == 3;
    RunSettings settings = given;
    CompressibleOptions o;
    o.gas.gamma = settings.gamma;
    o.gas.gasConstant = settings.gasConstant;
    o.viscosity = settings.viscosity;
    o.sutherland = settings.sutherland;
    o.sutherlandTemperature = settings.sutherlandTemperature;
    o.sutherlandConstant = settings.sutherlandConstant;
    o.prandtl = settings.prandtl;
    o.turbulentPrandtl = settings.turbulentPrandtl;
    o.freeStreamDensity = settings.density;
    o.freeStreamPressure = settings.freeStreamPressure;
    Eigen::Vector3d velocity = toEigen(settings.velocity);
    if (!threeD) {
        // A plane flow turns by the angle of attack in the x–y plane.
        const double alpha = std::atan2(velocity.z(), velocity.x());
        velocity = velocity.norm() * Eigen::Vector3d(std::cos(alpha), std::sin(alpha), 0.0);
    }
    o.freeStreamVelocity = velocity;
    o.referenceFactor = settings.numerics.betaFactor;
    o.muscl = settings.numerics.muscl;
    o.reconstruction = settings.numerics.reconstruction;
    o.limiter = settings.numerics.limiter;
    o.limiterCoefficient = settings.numerics.venkatakrishnanCoefficient;
    o.linearIterations = settings.numerics.linearIterations;
    o.linearTolerance = settings.numerics.linearTolerance;

    CompressibleFlow flow(grid, kinds, o);
    // The free stream as the turbulence models and the coefficients see it.
    settings.velocity = {velocity.x(), velocity.y(), velocity.z()};
    settings.viscosity = flow.laminarViscosity(settings.freeStreamTemperature);
    const std::unique_ptr<TurbulenceSolver> turbulence =
        makeTurbulenceSolver(settings, grid, kinds);

    std::vector<std::string> columns{"Inner_Iter", "rms[Rho]", "rms[RhoU]", "rms[RhoV]"};
    if (threeD)
        columns.push_back("rms[RhoW]");
    columns.push_back("rms[RhoE]");
    columns.push_back("rms[P]");
    if (turbulence)
        for (const auto& name : turbulence->residualNames())
            columns.push_back("rms[" + name + "]");
    for (const char* c : {"CD", "CL", "CSF", "CMx", "CMy", "CMz", "CFx", "CFy", "CFz"})
        columns.emplace_back(c);
    HistoryFile history(settings.historyFile, columns);

    // The models work with a constant density: their eddy viscosity rho_inf nu_t becomes
    // rho nu_t here, and they are convected with the mass flux over rho_inf, which keeps their
    // transport conservative where the density changes (shocks).
    const double densityRatio = 1.0 / settings.density;
    std::vector<double> eddyViscosity(grid.pointCount(), 0.0);
    std::vector<State> transport(grid.pointCount(), State::Zero());
    auto updateEddyViscosity = [&] {
        const auto& nuT = turbulence->eddyViscosity();
        for (std::size_t i = 0; i < eddyViscosity.size(); ++i)
            eddyViscosity[i] = nuT[i] * flow.state()[i](0) * densityRatio;
    };
    // RANS: the stretched cells of a wake far from the walls take longer steps (timeStepScale);
    // without them a wake lying on a C-grid's wake cut crept on for thousands of steps. Unlike
    // the incompressible driver, this one does not shorten them again after a linear solve that
    // stalls: these solves stall about as often with the longer steps as without (on the full
    // demo mesh at zero incidence one in five cut its residual by less than a tenth), so that
    // rule only kept the steps short, and the run stalled as before.
    std::vector<float> stepScale;
    if (turbulence) {
        updateEddyViscosity();
        flow.setEddyViscosity(&eddyViscosity);
        flow.setWallLayer(&turbulence->wallDistances());
        stepScale = timeStepScale(grid, turbulence->wallDistances());
        flow.setTimeStepScale(&stepScale, maxTimeStepScale);
        turbulence->setTimeStepScale(&stepScale, maxTimeStepScale);
    }

    ForceReference reference;
    reference.dimensions = mesh.dimensions;
    reference.density = settings.density;
    reference.viscosity = settings.viscosity;
    reference.freeStreamVelocity = velocity;
    reference.area = settings.refArea;
    reference.length = settings.refLength;
    reference.momentOrigin = toEigen(settings.momentOrigin);
    const auto monitored = patchesNamed(grid, settings.monitoring, kinds);
    const auto plotted = patchesNamed(grid, settings.plotting, kinds);

    const NumericsSettings& num = settings.numerics;
    say("Solving with " + std::string(num.muscl ? "second" : "first") +
        "-order Roe upwinding (low-Mach preconditioning), implicit local time steps, CFL " +
        fixedText(num.cflInitial, 1) + " to " + fixedText(num.cflMax, 1) + ", " +
        std::to_string(threads) + (threads == 1 ? " thread." : " threads."));

    ConvergenceMonitor monitor(settings.convergence);
    CflRamp cfl(num);
    bool converged = false;
    for (int iteration = 0; iteration < settings.iterations; ++iteration) {
        flow.computeResidual(true);
        const auto rms = rmsResiduals(flow, o.gas);
        std::vector<double> turbulenceRms;
        if (turbulence) {
            const auto& tv = flow.temperatureVelocity();
            for (std::size_t i = 0; i < transport.size(); ++i)
                transport[i] << tv[i](0), flow.state()[i].segment<3>(1) * densityRatio;
            turbulenceRms = turbulence->assemble(transport, flow.temperatureVelocityGradients());
        }
        std::array<double, 6> logRms{};
        bool finite = true;
        for (std::size_t k = 0; k < 6; ++k) {
            finite = finite && std::isfinite(rms[k]);
            logRms[k] = log10Rms(rms[k]);
        }
        for (double r : turbulenceRms)
            finite = finite && std::isfinite(r);
        if (!finite)
            throw SolverError("The solution diverged at iteration " + std::to_string(iteration) +
                              ".");
        const ForceCoefficients c = integrateForces(grid, monitored, flow.wallForces(), reference);
        requireFiniteCoefficients(c, iteration);

        std::vector<double> row{logRms[0], logRms[1], logRms[2]};
        if (threeD)
            row.push_back(logRms[3]);
        row.push_back(logRms[4]);
        row.push_back(logRms[5]);
        for (double r : turbulenceRms)
            row.push_back(log10Rms(r));
        for (double v : {c.cd, c.cl, c.csf, c.cmx, c.cmy, c.cmz, c.cfx, c.cfy, c.cfz})
            row.push_back(v);
        history.append(iteration, row);
        std::string line = "Iter " + std::to_string(iteration) + "  rms[Rho] " +
                           fixedText(logRms[0], 4) + "  rms[RhoE] " + fixedText(logRms[4], 4) +
                           "  rms[P] " + fixedText(logRms[5], 4);
        for (std::size_t k = 0; k < turbulenceRms.size(); ++k)
            line += "  rms[" + turbulence->residualNames()[k] + "] " +
                    fixedText(log10Rms(turbulenceRms[k]), 4);
        say(line + "  CD " + fixedText(c.cd, 6) + "  CL " + fixedText(c.cl, 6) + "  CFL " +
            fixedText(cfl.value(), 1));

        const auto residualLevel = [&logRms](const std::string& field) -> std::optional<double> {
            if (field == "RMS_PRESSURE")
                return logRms[5];
            return std::nullopt; // the velocity residuals are the incompressible solver's
        };
        if (monitor.converged(iteration, residualLevel, c)) {
            converged = true;
            break;
        }
        if (iteration + 1 == settings.iterations)
            break;

        bool accepted = flow.advance(cfl.value()).accepted;
        if (accepted && turbulence) {
            accepted = turbulence->advance(cfl.value());
            updateEddyViscosity();
        }
        if (accepted)
            cfl.accepted(iteration, logRms[0] + logRms[4]);
        else
            cfl.rejected(iteration);
    }

    // Outputs in the incompressible solver's terms: pressure relative to the free stream.
    flow.computeResidual(false);
    std::vector<State> gauge(grid.pointCount());
    std::vector<Eigen::Vector3d> velocities(grid.pointCount());
    std::vector<double> pressure(grid.pointCount()), cp(grid.pointCount());
    const double q = 0.5 * settings.density * velocity.squaredNorm();
    for (std::size_t i = 0; i < grid.pointCount(); ++i) {
        const Primitives p = primitives(flow.state()[i], o.gas);
        velocities[i] = p.velocity;
        pressure[i] = p.pressure - o.freeStreamPressure;
        cp[i] = pressure[i] / q;
        gauge[i] << pressure[i], p.velocity;
    }
    const auto wallAreas = wallAreaVectors(grid, wallPatches(kinds));
    const auto surfaceScalars = brisvane::solver::surfaceScalars(grid, plotted, [&](std::size_t p) {
        WallValues values =
            wallValues(grid, p, gauge, flow.wallShear(), wallAreas, flow.wallPoints(), reference);
        // y+ = sqrt(rho_w tau_w) y / mu_w with the wall's own density and viscosity, which a
        // fast flow heats and compresses, not the free stream's.
        if (values.yPlus) {
            const auto& points = grid.patches[p].points;
            for (std::size_t k = 0; k < points.size(); ++k) {
                const double rho = flow.state()[points[k]](0);
                const double mu = flow.laminarViscosity(flow.temperatureVelocity()[points[k]](0));
                (*values.yPlus)[k] *= std::sqrt(rho / reference.density) * reference.viscosity / mu;
            }
        }
        return values;
    });
    writeSurfaceVtk(settings.surfaceFile, grid, plotted, surfaceScalars);
    std::vector<PointScalar> volumeScalars{{"Pressure", pressure}, {"Pressure_Coefficient", cp}};
    if (turbulence)
        for (auto& [name, values] : turbulence->volumeFields())
            volumeScalars.push_back({name, name == "Eddy_Viscosity" ? eddyViscosity : values});
    if (previousNumber.empty()) {
        writeVolumeVtk(settings.volumeFile, mesh, velocities, volumeScalars);
    } else {
        Mesh restored;
        restored.dimensions = mesh.dimensions;
        restored.cells = mesh.cells;
        restorePointNumbers(restored, grid.coordinates, previousNumber);
        for (auto& scalar : volumeScalars)
            scalar.values = inPreviousOrder(scalar.values, previousNumber);
        writeVolumeVtk(settings.volumeFile, restored, inPreviousOrder(velocities, previousNumber),
                       volumeScalars);
    }

    if (converged)
        say("All convergence criteria satisfied.");
    else
        say("Maximum number of iterations reached (ITER = " + std::to_string(settings.iterations) +
            ") before convergence.");
}

} // namespace brisvane::solver
