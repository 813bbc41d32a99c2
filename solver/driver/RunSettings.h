#pragma once

#include "core/geometry/Vector.h"
#include "solver/driver/ConfigFile.h"

#include <map>
#include <string>
#include <vector>

namespace brisvane::solver {

enum class FlowEquations { IncompressibleNavierStokes, IncompressibleRans, NavierStokes, Rans };
enum class TurbulenceModel { None, SpalartAllmaras, Sst };
enum class BoundaryKind { NoSlipWall, FarField, Symmetry };
enum class SlopeLimiter { None, Venkatakrishnan, VanAlbadaEdge };
/// The gradients that extrapolate face values.
enum class ReconstructionGradients { WeightedLeastSquares, LeastSquares, GreenGauss };

/// When the run counts as converged: residual fields below a log10 value, coefficient fields
/// settled over a window of iterations.
struct ConvergenceSettings {
    std::vector<std::string> fields{"RMS_PRESSURE"};
    double residualMinLog10 = -8.0;
    int startIteration = 10;
    int cauchyElements = 100;
    double cauchyEpsilon = 1e-5;
};

/// The numerical method's options, each with a default that suits the incompressible solver.
struct NumericsSettings {
    bool muscl = true;
    SlopeLimiter limiter = SlopeLimiter::None;
    /// The gradients that extrapolate face values (NUM_METHOD_GRAD_RECON); the viscous fluxes
    /// and the turbulence models keep NUM_METHOD_GRAD's.
    ReconstructionGradients reconstruction = ReconstructionGradients::WeightedLeastSquares;
    double venkatakrishnanCoefficient = 0.05;
    double cflInitial = 10.0;
    double cflMin = 1.0;
    double cflMax = 1000.0;
    double cflGrowth = 1.2;
    double cflShrink = 0.5;
    int linearIterations = 20;
    double linearTolerance = 0.05;
    /// Artificial compressibility: beta^2 = betaFactor * |V_inf|^2.
    double betaFactor = 4.1;
    /// The turbulence equations' CFL number as a fraction of the mean flow's.
    double turbulenceCflReduction = 1.0;
};

/// Everything a run needs, read once from the configuration and checked.
struct RunSettings {
    FlowEquations equations = FlowEquations::IncompressibleNavierStokes;
    TurbulenceModel turbulence = TurbulenceModel::None;
    bool saRotation = false;
    bool saTransition = false;
    /// Free-stream turbulence: nu~/nu for SA; intensity (a fraction) and mu_t/mu for SST.
    double saViscosityRatio = 3.0;
    double turbulenceIntensity = 0.05;
    double turbulentViscosityRatio = 10.0;

    double density = 1.0;
    Vec3d velocity{};
    double viscosity = 1.0; // constant, or Sutherland's reference value at sutherlandTemperature
    bool sutherland = false;
    double sutherlandTemperature = 273.15; // K
    double sutherlandConstant = 110.4;     // K
    double prandtl = 0.72;                 // laminar, compressible runs
    double turbulentPrandtl = 0.9;
    double gamma = 1.4;           // compressible runs
    double gasConstant = 287.058; // J/(kg K), compressible runs
    double machNumber = 0.0;
    double freeStreamPressure = 0.0;
    double freeStreamTemperature = 0.0;

    int iterations = 1;
    std::string meshFile;

    double refArea = 1.0;
    double refLength = 1.0;
    Vec3d momentOrigin{};

    std::map<std::string, BoundaryKind> markers;
    std::vector<std::string> plotting;
    std::vector<std::string> monitoring;

    ConvergenceSettings convergence;
    NumericsSettings numerics;

    std::string historyFile = "history.csv";
    std::string volumeFile = "flow.vtk";
    std::string surfaceFile = "surface_flow.vtk";

    /// Lines to show the user: unknown keys and the like.
    std::vector<std::string> warnings;
};

/// Reads and checks the settings; throws SolverError with a message naming the key at fault.
RunSettings readRunSettings(const ConfigFile& config);

/// "incompressible Navier–Stokes (laminar)" and the like, for the first console line.
std::string describeEquations(const RunSettings& settings);

} // namespace brisvane::solver
